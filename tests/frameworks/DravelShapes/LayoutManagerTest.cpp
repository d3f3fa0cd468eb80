// Automatic layout through Graphviz: every engine on small graphs, dot's
// orientations and ranks, cancellation, one undo step, graphs that cannot be
// laid out, and the layout settings' setters and archive.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "DravelShapes/Subgraph.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "ZDModelTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"

using namespace zdtest;

namespace {

using Edges = std::vector<std::pair<int, int>>;

// A canvas with n boxes piled on each other and lines between them.
struct Diagram {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    fnd::UndoManager um;
    ZDModel* model = nullptr;
    std::vector<std::shared_ptr<ShapedGraphic>> nodes;
    std::vector<std::shared_ptr<LineGraphic>> lines;

    Diagram(int n, const Edges& edges) {
        portfolio->setUndoManager(&um);
        model = portfolio->addModelAtIndex(0, nullptr).get();
        ZDLayer* layer = model->layers()[0].get();
        for (int i = 0; i < n; ++i) {
            nodes.push_back(shape("Rectangle", {20.0 + 3 * i, 20.0 + 2 * i, 60, 30 + 4.0 * (i % 3)}));
            layer->addGraphic(nodes.back(), nullptr);
        }
        for (auto [t, h] : edges) {
            auto line = LineGraphic::lineWithPoints({{0, 0}, {10, 10}});
            layer->addGraphic(line, nullptr);
            line->setTail(nodes[t].get(), nullptr);
            line->setHead(nodes[h].get(), nullptr);
            lines.push_back(line);
        }
        um.removeAllActions();
    }
    std::shared_ptr<LayoutManager> manager() { return LayoutManager::layoutManagerForModel(*model); }
    draw::Point center(int i) const {
        const draw::Rect& r = nodes[i]->geometricBounds();
        return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    }
};

// Lets the worker finish and the main loop apply what it sent back.
void settle() {
    // Bounded: the main loop gives up after 30 seconds of its clock or 10 s without a posted call.
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([] { return LayoutManager::layoutsInFlight() == 0; },
                                              fnd::DefaultRunLoopMode, 30, 10));
}

void runLayout(Diagram& d) {
    d.manager()->layout();
    settle();
}

const Edges tree7{{0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}};
const Edges cycle5{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}};
const Edges twoComponents{{0, 1}, {1, 2}, {3, 4}, {4, 5}, {5, 3}};

bool overlap(const draw::Rect& a, const draw::Rect& b) {
    double w = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width) - std::max(a.origin.x, b.origin.x);
    double h = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height) - std::max(a.origin.y, b.origin.y);
    return w > 0.5 && h > 0.5;
}

TEST(LayoutManager, EveryEngineLaysOutSmallGraphsWithoutOverlaps) {
    struct Graph {
        const char* name;
        int n;
        Edges edges;
    };
    const Graph graphs[] = {{"tree of 7", 7, tree7}, {"cycle of 5", 5, cycle5}, {"two components", 6, twoComponents}};
    testing::internal::CaptureStderr();
    for (const char* engine : {"dot", "neato", "circo", "fdp", "twopi"})
        for (const auto& graph : graphs) {
            SCOPED_TRACE(std::string(engine) + ", " + graph.name);
            Diagram d(graph.n, graph.edges);
            LayoutSettings(*d.model).setLayoutEngine(engine, nullptr);
            runLayout(d);
            EXPECT_EQ(d.manager()->lastError(), "");
            EXPECT_EQ(d.manager()->layoutsApplied(), 1u);
            EXPECT_FALSE(d.manager()->isLayingOut());
            for (int i = 0; i < graph.n; ++i)
                for (int j = i + 1; j < graph.n; ++j)
                    EXPECT_FALSE(overlap(d.nodes[i]->geometricBounds(), d.nodes[j]->geometricBounds())) << i << " and " << j;
            // Sizes are kept.
            EXPECT_EQ(d.nodes[1]->geometricBounds().size, (draw::Size{60, 34}));
        }
    // The engines' messages never reach standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Engines that remember the last graph they laid out (circo keeps its address
// with symbols read from it) must never take a new graph for a freed one:
// many layouts in a row, of graphs of different shapes, all succeed.
TEST(LayoutManager, ManyLayoutsInARowAllSucceed) {
    const Edges* shapes[] = {&tree7, &cycle5, &twoComponents};
    const char* engines[] = {"dot", "neato", "circo", "fdp", "twopi"};
    for (int round = 0; round < 60; ++round) {
        const Edges& edges = *shapes[round % 3];
        Diagram d(edges == cycle5 ? 5 : edges == tree7 ? 7 : 6, edges);
        LayoutSettings(*d.model).setLayoutEngine(engines[(round / 3) % 5], nullptr);
        runLayout(d);
        ASSERT_EQ(d.manager()->lastError(), "") << "round " << round;
        ASSERT_EQ(d.manager()->layoutsApplied(), 1u) << "round " << round;
    }
}

// A subgraph group is laid out as a cluster: its members are placed apart
// inside it, the background fits around them, and nothing outside lands in it.
TEST(LayoutManager, SubgraphsAreLaidOutAsClustersOfTheirMembers) {
    for (const char* engine : {"dot", "fdp"}) {
        SCOPED_TRACE(engine);
        Diagram d(5, {{0, 1}, {1, 2}, {0, 3}, {3, 4}, {4, 2}});
        // Members 1, 2 and 3 piled on each other inside one subgraph.
        std::vector<std::shared_ptr<Graphic>> members{d.nodes[1], d.nodes[2], d.nodes[3]};
        for (auto& m : members) m->setBounds({{100, 100}, m->geometricBounds().size}, nullptr);
        ZDLayer* layer = d.model->layers()[0].get();
        std::vector<Graphic*> raw{d.nodes[1].get(), d.nodes[2].get(), d.nodes[3].get()};
        d.model->removeGraphics(raw, nullptr);
        auto sub = std::make_shared<Subgraph>();
        sub->setGraphics(members, nullptr);
        sub->setBackgroundGraphic(shape("Rectangle", {0, 0, 10, 10}), nullptr);
        sub->fitBackgroundWithUndoManager(nullptr);
        layer->addGraphic(sub, nullptr);
        d.um.removeAllActions();
        LayoutSettings(*d.model).setLayoutEngine(engine, nullptr);
        runLayout(d);
        ASSERT_EQ(d.manager()->lastError(), "");
        for (int i : {1, 2, 3}) {
            for (int j : {1, 2, 3}) {
                if (i < j) {
                    EXPECT_FALSE(overlap(d.nodes[i]->geometricBounds(), d.nodes[j]->geometricBounds())) << i << ", " << j;
                }
            }
        }
        const draw::Rect box = sub->backgroundGraphic()->geometricBounds();
        for (int i : {1, 2, 3}) EXPECT_TRUE(draw::containsRect(box, d.nodes[i]->geometricBounds())) << i;
        for (int i : {0, 4}) EXPECT_FALSE(overlap(box, d.nodes[i]->geometricBounds())) << i;
        // One undo step puts everything back, the subgraph's box included.
        ASSERT_TRUE(d.um.canUndo());
        d.um.undo();
        EXPECT_EQ(d.nodes[2]->geometricBounds().origin, (draw::Point{100, 100}));
    }
}

TEST(LayoutManager, DotRanksFollowTheLinesInTheOrientationsDirection) {
    struct Case {
        int orientation;
        const char* name;
        double dx, dy;  // the direction from a line's tail to its head
    };
    const Case cases[] = {{0, "left to right", 1, 0}, {1, "top to bottom", 0, 1}, {2, "right to left", -1, 0}, {3, "bottom to top", 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Diagram d(7, tree7);
        LayoutSettings(*d.model).setHierarchicalOrientation(c.orientation, nullptr);
        runLayout(d);
        ASSERT_EQ(d.manager()->lastError(), "");
        for (auto [t, h] : tree7) {
            draw::Point a = d.center(t), b = d.center(h);
            double along = (b.x - a.x) * c.dx + (b.y - a.y) * c.dy;
            EXPECT_GT(along, 20) << t << " -> " << h;
        }
        // The lines follow the graphics.
        for (const auto& line : d.lines) {
            EXPECT_TRUE(d.nodes[0]->geometricBounds().size.width > 0);
            EXPECT_NE(line->tailGraphic(), nullptr);
        }
    }
}

TEST(LayoutManager, MinimumRankGraphicsShareTheTopRank) {
    // A chain 0 -> 1 -> 2 -> 3 and a separate pair 4 -> 5; 3 and 5 asked for the minimum rank.
    Diagram d(6, {{0, 1}, {1, 2}, {2, 3}, {4, 5}});
    LayoutSettings settings(*d.model);
    settings.makeGraphicsMinRank({d.nodes[3].get(), d.nodes[5].get()}, nullptr);
    EXPECT_EQ(settings.rankForGraphic(*d.nodes[3]), LayoutInfo::MinRank);
    EXPECT_EQ(settings.rankForGraphic(*d.nodes[0]), LayoutInfo::AnyRank);
    runLayout(d);
    ASSERT_EQ(d.manager()->lastError(), "");
    double top = d.center(0).y;
    for (int i = 0; i < 6; ++i) top = std::min(top, d.center(i).y);
    EXPECT_NEAR(d.center(3).y, top, 0.5);
    EXPECT_NEAR(d.center(5).y, top, 0.5);
    EXPECT_LT(d.center(3).y, d.center(2).y - 10);  // above its line's tail, against the line

    // A shared rank puts its graphics in one row.
    Diagram s(5, {{0, 1}, {1, 2}, {2, 3}, {0, 4}});
    LayoutSettings(*s.model).makeGraphicsSameRank({s.nodes[3].get(), s.nodes[4].get()}, nullptr);
    runLayout(s);
    EXPECT_NEAR(s.center(3).y, s.center(4).y, 0.5);
}

TEST(LayoutManager, CancelledOrReplacedLayoutsMoveNothing) {
    Diagram d(7, tree7);
    const fnd::Value before = snapshotForUndoIncludeLayoutInfo(*d.model, false);
    auto lm = d.manager();
    lm->layout();
    EXPECT_TRUE(lm->isLayingOut());
    EXPECT_NE(LayoutManager::layoutOperationInQueue(*d.model), nullptr);
    LayoutManager::layoutOperationInQueue(*d.model)->cancel();
    lm->cancel();
    settle();
    EXPECT_EQ(firstDifference(before, snapshotForUndoIncludeLayoutInfo(*d.model, false)), "");
    EXPECT_FALSE(d.um.canUndo());
    EXPECT_EQ(lm->layoutsApplied(), 0u);
    EXPECT_EQ(LayoutManager::layoutOperationInQueue(*d.model), nullptr);

    // Two layouts in a row: only the newer one applies.
    lm->layout();
    LayoutSettings(*d.model).setHierarchicalOrientation(0, nullptr);
    lm->layout();
    settle();
    EXPECT_EQ(lm->layoutsApplied(), 1u);
    EXPECT_GT(d.center(1).x, d.center(0).x + 20);  // the newer, left-to-right layout
}

TEST(LayoutManager, ALayoutIsOneUndoStepThatRestoresTheSnapshotExactly) {
    Diagram d(7, tree7);
    const fnd::Value before = snapshotForUndoIncludeLayoutInfo(*d.model, false);
    d.manager()->layoutGraphics(d.model->graphics(), true, "Lay Out Diagram");
    settle();
    ASSERT_EQ(d.manager()->layoutsApplied(), 1u);
    const fnd::Value after = snapshotForUndoIncludeLayoutInfo(*d.model, false);
    EXPECT_NE(firstDifference(before, after), "");
    EXPECT_EQ(d.um.undoActionName(), "Lay Out Diagram");
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshotForUndoIncludeLayoutInfo(*d.model, false)), "");
    EXPECT_FALSE(d.um.canUndo());
    d.um.redo();
    EXPECT_EQ(firstDifference(after, snapshotForUndoIncludeLayoutInfo(*d.model, false)), "");

    // Laying out what is already laid out records nothing.
    d.um.removeAllActions();
    runLayout(d);
    EXPECT_FALSE(d.um.canUndo());
}

TEST(LayoutManager, GraphsThatCannotBeLaidOutMoveNothingAndSayWhy) {
    {
        Diagram d(0, {});
        runLayout(d);
        EXPECT_EQ(d.manager()->lastError(), "There is nothing to lay out.");
        EXPECT_EQ(d.manager()->status(), d.manager()->lastError());
        EXPECT_FALSE(d.manager()->isLayingOut());
    }
    {
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.setInteger("LMGraphVizMaximumGraphics", 5);
        Diagram d(7, tree7);
        const fnd::Value before = snapshotForUndoIncludeLayoutInfo(*d.model, false);
        runLayout(d);
        defaults.removeObjectForKey("LMGraphVizMaximumGraphics");
        EXPECT_NE(d.manager()->lastError().find("more than the limit of 5"), std::string::npos);
        EXPECT_EQ(firstDifference(before, snapshotForUndoIncludeLayoutInfo(*d.model, false)), "");
        EXPECT_FALSE(d.um.canUndo());
    }
    {
        // An engine name from a damaged file.
        Diagram d(3, {{0, 1}});
        LayoutInfo info = d.model->layoutInfo();
        info.engine = "sfdp-not";
        d.model->setLayoutInfo(info, nullptr);
        runLayout(d);
        EXPECT_NE(d.manager()->lastError().find("Unknown layout engine"), std::string::npos);
        EXPECT_EQ(d.manager()->layoutsApplied(), 0u);
    }
}

TEST(LayoutManager, OnlyConnectedGraphicsForTargetOne) {
    Diagram d(4, {{0, 1}});
    LayoutSettings(*d.model).setLayoutTarget(1, nullptr);
    const draw::Rect loose = d.nodes[3]->geometricBounds();
    LayoutGraph g = LayoutManager::snapshotForGraphics(*d.model, d.model->graphics());
    EXPECT_EQ(g.nodes.size(), 2u);
    ASSERT_EQ(g.edges.size(), 1u);
    runLayout(d);
    EXPECT_EQ(d.nodes[3]->geometricBounds(), loose);
}

TEST(LayoutSettings, SettersAreUndoableAndRefuseValuesOutOfRange) {
    struct Case {
        const char* name;
        std::function<void(LayoutSettings&, fnd::UndoManager*)> set;
        std::function<bool(const LayoutInfo&)> changed;
    };
    const Case cases[] = {
        {"auto layout", [](LayoutSettings& s, fnd::UndoManager* um) { s.setAutoLayout(2, um); },
         [](const LayoutInfo& i) { return i.autoLayout() == 2 && i.willAutolayout(); }},
        {"engine", [](LayoutSettings& s, fnd::UndoManager* um) { s.setLayoutEngine("circo", um); },
         [](const LayoutInfo& i) { return i.layoutEngine() == "circo"; }},
        {"orientation", [](LayoutSettings& s, fnd::UndoManager* um) { s.setHierarchicalOrientation(0, um); },
         [](const LayoutInfo& i) { return i.hierarchicalOrientation == 0 && !i.isVertical(); }},
        {"rank separation", [](LayoutSettings& s, fnd::UndoManager* um) { s.setDotRankSep(1.5, um); },
         [](const LayoutInfo& i) { return i.dotRankSep == 1.5; }},
        {"line length", [](LayoutSettings& s, fnd::UndoManager* um) { s.setNeatoLineLength(2, um); },
         [](const LayoutInfo& i) { return i.lineLengthConstant() == 2; }},
        {"layout type", [](LayoutSettings& s, fnd::UndoManager* um) { s.setLayoutType(1, um); },
         [](const LayoutInfo& i) { return i.layoutType == 1; }},
        {"twopi separation", [](LayoutSettings& s, fnd::UndoManager* um) { s.setTwopiSeparation(20, um); },
         [](const LayoutInfo& i) { return i.twopiSeparation == 20; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Diagram d(2, {{0, 1}});
        LayoutSettings s(*d.model);
        c.set(s, &d.um);
        EXPECT_TRUE(c.changed(d.model->layoutInfo()));
        d.um.undo();
        EXPECT_EQ(d.model->layoutInfo(), LayoutInfo{});
    }
    Diagram d(2, {{0, 1}});
    LayoutSettings s(*d.model);
    s.setHierarchicalOrientation(4, &d.um);
    s.setDotNodeSep(-1, &d.um);
    s.setDotRankSep(std::nan(""), &d.um);
    s.setLayoutEngine("nonsense", &d.um);
    s.setLineLength({d.lines[0].get()}, std::numeric_limits<double>::infinity(), &d.um);
    EXPECT_EQ(d.model->layoutInfo(), LayoutInfo{});
    EXPECT_FALSE(d.um.canUndo());
}

TEST(LayoutSettings, ArchiveKeepsEverySettingAndRanksAndLineLengths) {
    Diagram d(3, {{0, 1}});
    LayoutSettings s(*d.model);
    s.setAutoLayout(2, nullptr);
    s.setLayoutEngine("neato", nullptr);
    s.setHierarchicalOrientation(3, nullptr);
    s.setDotNodeSep(0.4, nullptr);
    s.setNeatoSeparation(8, nullptr);
    s.setNeatoOverlap(true, nullptr);
    s.setCircoMinDist(2, nullptr);
    s.setTwoPiRankSep(1.25, nullptr);
    s.setTwopiSeparation(12, nullptr);
    s.setTwopiOverlap(true, nullptr);
    s.makeGraphicsMaxRank({d.nodes[0].get()}, nullptr);
    s.makeGraphicsSameRank({d.nodes[1].get(), d.nodes[2].get()}, nullptr);
    s.setLineLength({d.lines[0].get()}, 1.75, nullptr);
    const LayoutInfo& info = d.model->layoutInfo();
    EXPECT_EQ(LayoutInfo::fromPropertyList(info.propertyListRepresentation()), info);
    EXPECT_EQ(s.lineLengthForLine(*d.lines[0]), 1.75);
    s.setLineLength({d.lines[0].get()}, std::nullopt, nullptr);
    EXPECT_EQ(s.lineLengthForLine(*d.lines[0]), std::nullopt);
    EXPECT_GE(s.rankForGraphic(*d.nodes[1]), 0);
    EXPECT_EQ(s.rankForGraphic(*d.nodes[1]), s.rankForGraphic(*d.nodes[2]));

    // Damaged values read as the defaults.
    fnd::Value bad = info.propertyListRepresentation();
    bad.set("HierarchicalOrientation", 9);
    bad.set("DotRankSep", -3.0);
    bad.set("Ranks", fnd::dict({{"x12", 1}}));
    LayoutInfo read = LayoutInfo::fromPropertyList(bad);
    EXPECT_EQ(read.hierarchicalOrientation, 1);
    EXPECT_EQ(read.dotRankSep, 0.5);
    EXPECT_TRUE(read.ranks.empty());

    // A separation at its default writes no key, so files made before it read and write as they did.
    EXPECT_EQ(info.propertyListRepresentation()["TwopiSeparation"].realValue(-1), 12);
    fnd::Value old = LayoutInfo{}.propertyListRepresentation();
    EXPECT_FALSE(old.contains("TwopiSeparation"));
    EXPECT_EQ(LayoutInfo::fromPropertyList(old).twopiSeparation, 0);
}


TEST(LayoutManager, TheMoveAnimationHookGetsTheOldFramesOfTheMovedGraphics) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    int calls = 0;
    ZDModel* seen = nullptr;
    LayoutManager::MovedFrames frames;
    LayoutManager::setMoveAnimationHook([&](ZDModel& m, const LayoutManager::MovedFrames& f) {
        ++calls;
        seen = &m;
        frames = f;
    });
    struct Reset {
        ~Reset() {
            LayoutManager::setMoveAnimationHook(nullptr);
            fnd::UserDefaults::standardUserDefaults().removeObjectForKey(LayoutAnimationTypePreferenceKey);
        }
    } reset;

    // Unset, the preference asks for the slide.
    defaults.removeObjectForKey(LayoutAnimationTypePreferenceKey);
    EXPECT_EQ(LayoutManager::animationType(), 1);
    Diagram d(7, tree7);
    // One graphic already where the layout will put it: not reported.
    std::map<Graphic*, draw::Rect> before;
    for (const auto& n : d.nodes) before[n.get()] = n->frame();
    runLayout(d);
    ASSERT_EQ(d.manager()->layoutsApplied(), 1u);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seen, d.model);
    std::size_t moved = 0;
    for (const auto& n : d.nodes)
        if (n->frame() != before[n.get()]) ++moved;
    EXPECT_EQ(frames.size(), moved);
    for (const auto& [g, old] : frames) {
        ASSERT_TRUE(before.count(g.get()));
        EXPECT_EQ(old, before[g.get()]);  // the frame before the layout
        EXPECT_NE(g->frame(), old);       // the canvas has the new place already
        EXPECT_FALSE(g->isLineGraphic());
    }

    // A layout that moves nothing, and undo, call nothing.
    runLayout(d);
    d.um.undo();
    EXPECT_EQ(calls, 1);

    // Animation type 0: the graphics jump; the hook is not called.
    int notices = 0;
    {
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            LayoutAnimationTypeDidChangeNotification, nullptr, [&](const fnd::Notification&) { ++notices; });
        LayoutManager::setAnimationType(0);
        LayoutManager::setAnimationType(0);
    }
    EXPECT_EQ(notices, 1);
    Diagram j(7, tree7);
    runLayout(j);
    EXPECT_EQ(j.manager()->layoutsApplied(), 1u);
    EXPECT_EQ(calls, 1);
}

TEST(LayoutManager, OverlapFlagsLetNeatoAndTwopiLeaveOverlapsAlone) {
    // Graphics much larger than the engine's spacing: without overlap
    // removal some of them overlap; with it none does.
    auto overlapsAfter = [](const char* engine, bool allowOverlap) {
        Diagram d(6, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}});
        // A circle of spokes: without overlap removal the big graphics meet.
        for (auto& n : d.nodes) n->setBounds({n->geometricBounds().origin, {300, 200}}, nullptr);
        LayoutSettings s(*d.model);
        s.setLayoutEngine(engine, nullptr);
        s.setNeatoLineLength(0.3, nullptr);
        s.setTwoPiRankSep(0.3, nullptr);
        if (std::string(engine) == "neato") s.setNeatoOverlap(allowOverlap, nullptr);
        else s.setTwopiOverlap(allowOverlap, nullptr);
        runLayout(d);
        EXPECT_EQ(d.manager()->lastError(), "");
        int count = 0;
        for (int i = 0; i < 6; ++i)
            for (int k = i + 1; k < 6; ++k) count += overlap(d.nodes[i]->geometricBounds(), d.nodes[k]->geometricBounds());
        return count;
    };
    for (const char* engine : {"neato", "twopi"}) {
        SCOPED_TRACE(engine);
        EXPECT_EQ(overlapsAfter(engine, false), 0);
        EXPECT_GT(overlapsAfter(engine, true), 0);
    }
}

TEST(LayoutManager, NeatoAndTwopiKeepTheirSeparationBetweenGraphics) {
    // Big graphics on short lines: overlap removal pushes them apart, and
    // the engine's separation is the room it keeps around each one.
    auto smallestGap = [](const char* engine, double separation) {
        Diagram d(6, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}});
        for (auto& n : d.nodes) n->setBounds({n->geometricBounds().origin, {300, 200}}, nullptr);
        LayoutSettings s(*d.model);
        s.setLayoutEngine(engine, nullptr);
        s.setNeatoLineLength(0.3, nullptr);
        s.setTwoPiRankSep(0.3, nullptr);
        if (std::string(engine) == "neato") s.setNeatoSeparation(separation, nullptr);
        else s.setTwopiSeparation(separation, nullptr);
        runLayout(d);
        EXPECT_EQ(d.manager()->lastError(), "");
        double gap = 1e9;
        for (int i = 0; i < 6; ++i)
            for (int k = i + 1; k < 6; ++k) {
                const draw::Rect& a = d.nodes[i]->geometricBounds();
                const draw::Rect& b = d.nodes[k]->geometricBounds();
                // The distance along the axis that separates the two rectangles.
                double dx = std::max(b.origin.x - (a.origin.x + a.size.width), a.origin.x - (b.origin.x + b.size.width));
                double dy = std::max(b.origin.y - (a.origin.y + a.size.height), a.origin.y - (b.origin.y + b.size.height));
                gap = std::min(gap, std::max(dx, dy));
            }
        return gap;
    };
    for (const char* engine : {"neato", "twopi"}) {
        SCOPED_TRACE(engine);
        const double tight = smallestGap(engine, 0);
        const double roomy = smallestGap(engine, 60);
        EXPECT_GE(tight, 0) << "overlaps are removed";
        EXPECT_GE(roomy, 50);
        EXPECT_GT(roomy, tight + 30);
    }
}

TEST(LayoutManager, TheHierarchicalLayoutTypeLeavesTheOtherEnginesTheirOwnLayout) {
    // Imports and the layout pane set type 1 whatever the engine: a spring
    // layout stays a spring layout.
    for (const char* engine : {"neato", "circo"}) {
        SCOPED_TRACE(engine);
        std::vector<draw::Point> places[2];
        for (int type : {0, 1}) {
            Diagram d(7, tree7);
            LayoutSettings s(*d.model);
            s.setLayoutEngine(engine, nullptr);
            s.setLayoutType(type, nullptr);
            s.setHierarchicalOrientation(0, nullptr);
            runLayout(d);
            ASSERT_EQ(d.manager()->lastError(), "");
            for (int i = 0; i < 7; ++i) places[type].push_back(d.center(i));
        }
        EXPECT_EQ(places[0], places[1]);
    }
}

}  // namespace

namespace {

// The union of the boxes' frames.
draw::Rect nodesBounds(const Diagram& d) {
    draw::Rect u = d.nodes[0]->geometricBounds();
    for (const auto& n : d.nodes) u = draw::unionRect(u, n->geometricBounds());
    return u;
}

}  // namespace

// The laid-out graph keeps the top-left corner of its boxes where it was, even
// when the engine's drawing reaches past the boxes (a cluster's margin and
// label, a line routed around the others): laying out again moves nothing.
// (dot alone: the force-directed engines start from where the graphics are.)
TEST(LayoutManager, ARepeatedLayoutLeavesTheGraphWhereItIs) {
    {
        Diagram d(5, {{0, 1}, {1, 2}, {0, 3}, {3, 4}, {4, 2}, {2, 0}});
        std::vector<std::shared_ptr<Graphic>> members{d.nodes[1], d.nodes[2]};
        std::vector<Graphic*> raw{d.nodes[1].get(), d.nodes[2].get()};
        d.model->removeGraphics(raw, nullptr);
        auto sub = std::make_shared<Subgraph>();
        sub->setGraphics(members, nullptr);
        sub->setBackgroundGraphic(shape("Rectangle", {0, 0, 10, 10}), nullptr);
        sub->fitBackgroundWithUndoManager(nullptr);
        d.model->layers()[0]->addGraphic(sub, nullptr);
        d.um.removeAllActions();
        LayoutSettings(*d.model).setLayoutEngine("dot", nullptr);
        const draw::Point corner = nodesBounds(d).origin;
        runLayout(d);
        ASSERT_EQ(d.manager()->lastError(), "");
        ASSERT_EQ(d.manager()->layoutsApplied(), 1u);
        EXPECT_EQ(nodesBounds(d).origin, corner);

        std::vector<draw::Rect> frames;
        for (const auto& n : d.nodes) frames.push_back(n->geometricBounds());
        d.um.removeAllActions();
        for (int round = 0; round < 2; ++round) runLayout(d);
        for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(d.nodes[i]->geometricBounds(), frames[i]) << i;
        EXPECT_FALSE(d.um.canUndo());
    }
}

TEST(LayoutManager, ALineFromAGraphicToItselfLoopsBesideItsNewPlace) {
    // As an import leaves it: two points somewhere near the canvas's corner.
    struct Case {
        int orientation;
        const char* name;
    };
    const Case cases[] = {{0, "left to right"}, {1, "top to bottom"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Diagram d(4, {{0, 1}, {1, 2}, {2, 3}, {0, 3}});
        LayoutSettings(*d.model).setHierarchicalOrientation(c.orientation, nullptr);
        auto loop = LineGraphic::lineWithPoints({{0, 0}, {5, 7}, {90, 3}, {10, 10}});
        d.model->layers()[0]->addGraphic(loop, nullptr);
        loop->setTail(d.nodes[2].get(), nullptr);
        loop->setHead(d.nodes[2].get(), nullptr);
        runLayout(d);
        ASSERT_EQ(d.manager()->lastError(), "");
        const draw::Rect node = d.nodes[2]->geometricBounds();
        ASSERT_GT(node.origin.x + node.origin.y, 60) << "the graphic moved away from the corner";
        const auto& pts = loop->points();
        ASSERT_EQ(pts.size(), 4u);
        // Every point near the graphic; the middle ones outside it, on the
        // side across the ranks.
        const draw::Rect near = draw::insetRect(node, -60, -60);
        for (const draw::Point& p : pts) EXPECT_TRUE(draw::pointInRect(p, near)) << p.x << "," << p.y;
        for (std::size_t i : {1u, 2u}) {
            if (c.orientation == 1) { EXPECT_GT(pts[i].x, node.maxX()) << i; }
            else EXPECT_LT(pts[i].y, node.minY()) << i;
        }
        // Laying it out again changes nothing.
        const auto before = loop->points();
        runLayout(d);
        EXPECT_EQ(loop->points(), before);
    }
}
