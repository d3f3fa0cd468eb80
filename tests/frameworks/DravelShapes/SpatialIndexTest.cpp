// The canvas's spatial index answers what a full scan answers: random scenes
// (fixed seeds) of shapes, rotated shapes, lines, groups and nested groups on
// own, hidden and locked layers and a shared layer, changed step by step
// (adds, moves, resizes, rotations, deletes, undo and redo, group and
// ungroup, members moved inside groups, layer order and flags), are asked
// about many rectangles and points; every answer (same graphics, same order)
// equals a scan of the layers' lists, and drawing a dirty rectangle gives the
// same pixels with the index as without it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/GraphicTextTransform.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDRectTest.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "draw/Targets.h"
#include "foundation/UndoManager.h"

namespace {

// A small generator of our own, so the scenes are the same everywhere.
class Random {
public:
    explicit Random(std::uint32_t seed) : s_(seed ? seed : 1) {}
    std::uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    std::size_t below(std::size_t n) { return n ? next() % n : 0; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * (next() / 4294967296.0); }
    bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }

private:
    std::uint32_t s_;
};

// Restores the process-wide switch however a test ends.
struct IndexSwitch {
    explicit IndexSwitch(bool on) : was(ZDSpatialIndex::usesIndex()) { ZDSpatialIndex::setUsesIndex(on); }
    ~IndexSwitch() { ZDSpatialIndex::setUsesIndex(was); }
    bool was;
};

constexpr double kArea = 1200;

std::shared_ptr<Graphic> randomShape(Random& r) {
    double w = r.chance(10) ? r.uniform(200, 700) : r.uniform(4, 90);
    double h = r.chance(10) ? r.uniform(200, 700) : r.uniform(4, 90);
    auto g = ShapedGraphic::graphicWithShapeName(r.chance(50) ? "Rectangle" : "Circle",
                                                 {r.uniform(-100, kArea), r.uniform(-100, kArea), w, h});
    if (r.chance(30)) g->setRotation(r.uniform(0, 360), nullptr);
    if (r.chance(20))
        g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(r.uniform(0.5, 12)), nullptr);
    if (r.chance(15))
        g->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowVector({r.uniform(-20, 20), r.uniform(-20, 20)}),
                          nullptr);
    if (r.chance(15)) g->setFillStyleDraws(false, nullptr);
    if (r.chance(15)) g->setTextContents(r.chance(50) ? "A label" : "A longer label that does not fit in a small shape", nullptr);
    return g;
}

std::shared_ptr<Graphic> randomLine(Random& r) {
    std::vector<draw::Point> points;
    draw::Point p{r.uniform(-50, kArea), r.uniform(-50, kArea)};
    points.push_back(p);
    std::size_t n = 1 + r.below(3);
    for (std::size_t i = 0; i < n; ++i) {
        // Horizontal and vertical segments give frames of no width or height.
        if (r.chance(30))
            p.x += r.uniform(-200, 200);
        else if (r.chance(30))
            p.y += r.uniform(-200, 200);
        else
            p = {p.x + r.uniform(-200, 200), p.y + r.uniform(-200, 200)};
        points.push_back(p);
    }
    auto line = LineGraphic::lineWithPoints(points);
    if (r.chance(30)) line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(r.uniform(0.25, 8)), nullptr);
    return line;
}

std::shared_ptr<Graphic> randomGraphic(Random& r) { return r.chance(25) ? randomLine(r) : randomShape(r); }

struct Scene {
    fnd::UndoManager um;
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> canvas;
    std::shared_ptr<ZDModel> master;
    Random r;

    explicit Scene(std::uint32_t seed) : r(seed) {
        um.setGroupsByEvent(false);
        portfolio.setUndoManager(&um);
        canvas = portfolio.addModelAtIndex(0, nullptr);
        master = portfolio.addMasterModelWithUndoManager(nullptr);
        for (int i = 0; i < 25; ++i) master->layers()[0]->addGraphic(randomGraphic(r), nullptr);
        canvas->addLayerAtCombinedIndex(1, nullptr);  // behind Layer 1
        canvas->addLayerAtCombinedIndex(2, nullptr);
        canvas->addMasterModel(master, 1, nullptr);
        auto own = canvas->layers();
        own[1]->setIsLocked(true, nullptr);
        own[2]->setIsVisible(false, nullptr);
        for (int i = 0; i < 150; ++i) own[r.below(own.size())]->addGraphic(randomGraphic(r), nullptr);
        // Groups and a nested group on the first layer.
        for (int k = 0; k < 4; ++k) groupSome(nullptr);
        nestSome();
        // A huge graphic, one far away, and one of no size.
        auto huge = ShapedGraphic::graphicWithShapeName("Rectangle", {-5e5, -5e5, 1e6, 1e6});
        huge->setFillStyleDraws(false, nullptr);  // an outline far outside, over everything
        own[0]->addGraphic(huge, nullptr);
        own[1]->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {3e12, 3e12, 40, 40}), nullptr);
        own[0]->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {300, 300, 0, 0}), nullptr);
    }

    std::vector<std::shared_ptr<ZDLayer>> ownLayers() const { return canvas->layers(); }

    // A random top-level graphic of an own layer (or of the master).
    std::shared_ptr<Graphic> anyGraphic() {
        ZDModel* m = r.chance(15) ? master.get() : canvas.get();
        const auto& list = m->graphics();
        return list.empty() ? nullptr : list[r.below(list.size())];
    }

    std::shared_ptr<Group> anyGroup() {
        std::vector<std::shared_ptr<Group>> groups;
        for (const auto& g : canvas->graphics())
            if (auto group = std::dynamic_pointer_cast<Group>(g)) groups.push_back(group);
        return groups.empty() ? nullptr : groups[r.below(groups.size())];
    }

    void groupSome(fnd::UndoManager* undo) {
        auto layer = ownLayers()[r.below(ownLayers().size())];
        auto list = layer->graphics();
        if (list.size() < 3) return;
        std::set<std::size_t> picked;
        std::size_t n = 2 + r.below(3);
        while (picked.size() < n) picked.insert(r.below(list.size()));
        std::vector<std::shared_ptr<Graphic>> members;
        for (std::size_t i : picked) members.push_back(list[i]);
        Group::groupGraphics(members, undo);
    }

    void nestSome() {
        auto group = anyGroup();
        if (!group || !group->layer()) return;
        auto list = group->layer()->graphics();
        for (const auto& g : list)
            if (g != group && !g->isGroup()) {
                Group::groupGraphics({group, g}, nullptr);
                return;
            }
    }

    // One random change, undoable as one step.
    std::string step() {
        std::string what;
        um.beginUndoGrouping();
        switch (r.below(15)) {
        case 0: {
            auto own = ownLayers();
            own[r.below(own.size())]->insertGraphic(randomGraphic(r), r.below(5), &um);
            what = "add";
            break;
        }
        case 1:
            if (auto g = anyGraphic()) g->moveBy(r.uniform(-300, 300), r.uniform(-300, 300), &um);
            what = "move";
            break;
        case 2:
            if (auto g = anyGraphic()) {
                draw::Rect b = g->bounds();
                g->setBounds({b.x() + r.uniform(-50, 50), b.y(), std::max(1.0, b.width() * r.uniform(0.2, 3)),
                              std::max(1.0, b.height() * r.uniform(0.2, 3))},
                             &um);
            }
            what = "resize";
            break;
        case 3:
            if (auto g = anyGraphic()) g->setRotation(r.uniform(0, 360), &um);
            what = "rotate";
            break;
        case 4:
            if (auto g = anyGraphic())
                if (ZDModel* m = g->model()) m->removeGraphics({g.get()}, &um);
            what = "delete";
            break;
        case 5:
            groupSome(&um);
            what = "group";
            break;
        case 6:
            if (auto group = anyGroup()) group->ungroupWithUndoManager(&um);
            what = "ungroup";
            break;
        case 7:
            // A member deep in a group moves: the group's drawing bounds follow.
            if (auto group = anyGroup()) {
                Graphic* member = group.get();
                while (member->isGroup() && !static_cast<Group*>(member)->graphics().empty()) {
                    const auto& ms = static_cast<Group*>(member)->graphics();
                    member = ms[r.below(ms.size())].get();
                }
                member->moveBy(r.uniform(-400, 400), r.uniform(-400, 400), &um);
            }
            what = "move member";
            break;
        case 8: {
            auto own = ownLayers();
            auto layer = own[r.below(own.size())];
            if (layer->graphicCount() > 1) {
                auto g = layer->graphics()[r.below(layer->graphicCount())];
                layer->moveGraphic(*g, r.below(layer->graphicCount()), &um);
            }
            what = "reorder";
            break;
        }
        case 9: {
            auto own = ownLayers();
            auto to = own[r.below(own.size())];
            if (auto g = anyGraphic(); g && g->model() == canvas.get()) canvas->moveGraphicsToLayer({g.get()}, to.get(), &um);
            what = "to layer";
            break;
        }
        case 10: {
            const auto& layers = canvas->combinedLayers();
            canvas->moveLayer(layers[r.below(layers.size())].get(), r.below(layers.size()), &um);
            what = "move layer";
            break;
        }
        case 11: {
            const auto& layers = canvas->combinedLayers();
            auto layer = layers[r.below(layers.size())];
            if (r.chance(50))
                layer->setIsVisible(!layer->isVisible(), &um);
            else
                layer->setIsLocked(!layer->isLocked(), &um);
            what = "layer flags";
            break;
        }
        case 13: {
            // A layer leaves with its graphics; undoing it brings them back unannounced one by one.
            auto own = ownLayers();
            if (own.size() > 2) canvas->removeLayer(own[r.below(own.size())].get(), &um);
            what = "remove layer";
            break;
        }
        case 12:
            if (auto g = anyGraphic())
                g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(r.uniform(0.5, 30)), &um);
            what = "stroke";
            break;
        default:
            master->layers()[0]->insertGraphic(randomGraphic(r), 0, &um);
            what = "add to master";
            break;
        }
        um.endUndoGrouping();
        if (r.chance(20) && um.canUndo()) {
            um.undo();
            what += ", undo";
            if (r.chance(50) && um.canRedo()) {
                um.redo();
                what += ", redo";
            }
        }
        return what;
    }

    draw::Rect randomRect() {
        switch (r.below(6)) {
        case 0:
            return {r.uniform(-100, kArea), r.uniform(-100, kArea), 10, 10};
        case 1:
            return {r.uniform(-100, kArea), r.uniform(-100, kArea), 0, r.uniform(0, 300)};  // no width
        case 2:
            return {r.uniform(-100, kArea), r.uniform(-100, kArea), -r.uniform(1, 300), -r.uniform(1, 300)};  // negative size
        case 3:
            return {-1e7, -1e7, 2e7, 2e7};  // more than the canvas
        default:
            return {r.uniform(-200, kArea), r.uniform(-200, kArea), r.uniform(1, 600), r.uniform(1, 600)};
        }
    }

    // Points that hit: on graphics' centres, corners and just outside their edges.
    draw::Point randomPoint() {
        if (r.chance(40)) return {r.uniform(-100, kArea), r.uniform(-100, kArea)};
        auto g = anyGraphic();
        if (!g) return {0, 0};
        draw::Rect d = g->drawingBounds();
        switch (r.below(4)) {
        case 0:
            return g->center();
        case 1:
            return {d.minX() - r.uniform(0, 4), d.midY()};
        case 2:
            return {d.maxX() + r.uniform(0, 4), d.maxY() + r.uniform(0, 4)};
        default:
            return {r.uniform(d.minX(), d.maxX()), r.uniform(d.minY(), d.maxY())};
        }
    }
};

// ---- the full scans the answers are compared with ------------------------------------------

std::vector<Graphic*> scanVisibleInRect(const ZDModel& m, const draw::Rect& rect, bool includeMasters) {
    std::vector<Graphic*> out;
    for (const auto& l : m.combinedLayers()) {
        if (!l->isVisible() || (l->isLayerClone() && !includeMasters)) continue;
        for (const auto& g : l->graphics())
            if (draw::intersectsRect(g->drawingBounds(), rect)) out.push_back(g.get());
    }
    return out;
}

std::set<Graphic*> scanInRect(const ZDModel& m, const draw::Rect& rect, int options) {
    std::set<Graphic*> out;
    for (const auto& l : m.combinedLayers()) {
        if (!l->isVisible() || l->isLocked()) continue;
        for (const auto& g : l->graphics()) {
            if (ZDRectTakesFrame(rect, g->frame(), options)) out.insert(g.get());
        }
    }
    return out;
}

Graphic* scanAtPoint(const ZDModel& m, draw::Point p, double padding, bool clickThrough, bool locked, bool masters) {
    for (const auto& l : m.combinedLayers()) {
        if (!l->isVisible() || (l->isLocked() && !locked) || (l->isLayerClone() && !masters)) continue;
        for (const auto& g : l->graphics())
            if (g->isHitByPoint(p, padding, clickThrough)) return g.get();
    }
    return nullptr;
}

std::vector<Graphic*> raw(const std::vector<std::shared_ptr<Graphic>>& list) {
    std::vector<Graphic*> out;
    for (const auto& g : list) out.push_back(g.get());
    return out;
}

// Asks the canvas about many rectangles and points; counts the non-empty answers.
struct Asked {
    int rects = 0, hits = 0;
};

void comparePoints(Scene& s, const std::string& context, Asked& asked);

// Points first or rectangles first: the first question after a change finds
// the order stale (a few candidates are ordered in their layers' lists, many
// renumber the list).
// Each graphic's box in one index is bit for bit its twin's in the other.
void expectSameBoxes(ZDSpatialIndex& index, const std::vector<std::shared_ptr<Graphic>>& graphics,
                     ZDSpatialIndex& twinIndex, const std::vector<std::shared_ptr<Graphic>>& twins) {
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const auto a = index.boxOf(*graphics[i]), b = twinIndex.boxOf(*twins[i]);
        ASSERT_TRUE(a && b) << i;
        EXPECT_EQ(a->x(), b->x()) << i;
        EXPECT_EQ(a->y(), b->y()) << i;
        EXPECT_EQ(a->width(), b->width()) << i;
        EXPECT_EQ(a->height(), b->height()) << i;
    }
}

void compareQueries(Scene& s, const std::string& context, Asked& asked) {
    const bool pointsFirst = s.r.chance(50);
    if (pointsFirst) comparePoints(s, context, asked);
    for (int q = 0; q < 40; ++q) {
        draw::Rect rect = s.randomRect();
        for (bool masters : {false, true}) {
            auto expected = scanVisibleInRect(*s.canvas, rect, masters);
            ASSERT_EQ(raw(s.canvas->visibleGraphicsInRect(rect, masters)), expected) << context << ", masters " << masters;
            asked.rects += !expected.empty();
        }
        ASSERT_EQ(raw(ZDGuideCache::graphicsNearRect(*s.canvas, rect)), scanVisibleInRect(*s.canvas, rect, true)) << context;
        for (int options : {1, 33}) {
            std::set<Graphic*> found;
            s.canvas->addGraphicsInRect(rect, options, found);
            ASSERT_EQ(found, scanInRect(*s.canvas, rect, options)) << context << ", options " << options;
        }
    }
    if (!pointsFirst) comparePoints(s, context, asked);
}

void comparePoints(Scene& s, const std::string& context, Asked& asked) {
    for (int q = 0; q < 60; ++q) {
        draw::Point p = s.randomPoint();
        for (double padding : {0.0, 2.5, 6.0})
            for (int flags = 0; flags < 8; ++flags) {
                bool clickThrough = flags & 1, locked = flags & 2, masters = flags & 4;
                Graphic* expected = scanAtPoint(*s.canvas, p, padding, clickThrough, locked, masters);
                ASSERT_EQ(s.canvas->graphicAtPoint(p, padding, clickThrough, locked, masters).get(), expected)
                    << context << " at " << p.x << "," << p.y << " padding " << padding << " flags " << flags;
                asked.hits += expected != nullptr;
            }
    }
}

}  // namespace

class SpatialIndexScenes : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SpatialIndexScenes, AnswersEqualAFullScanThroughChangesUndoAndRedo) {
    IndexSwitch on(true);
    Scene s(GetParam());
    Asked total;
    compareQueries(s, "initial scene", total);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 120; ++i) {
        std::string what = s.step();
        // Ask after most steps, so that changes also pile up unasked.
        if (i % 3 == 2) continue;
        compareQueries(s, "step " + std::to_string(i) + " (" + what + ")", total);
        if (HasFatalFailure()) return;
    }
    // Undo everything and compare on the way.
    for (int i = 0; s.um.canUndo(); ++i) {
        s.um.undo();
        if (i % 10 == 0) compareQueries(s, "undoing, step " + std::to_string(i), total);
        if (HasFatalFailure()) return;
    }
    compareQueries(s, "all undone", total);
    // The comparisons must have been about something.
    EXPECT_GT(total.rects, 500);
    EXPECT_GT(total.hits, 500);
}

// Graphics deleted together (as Delete of a selection takes them out) leave
// the index in one batch, or all at once when the canvas is emptied: every
// answer equals a full scan after the delete, its undo and its redo, with
// graphics added after it, and with boxes of a nudge still to be placed.
TEST_P(SpatialIndexScenes, GraphicsDeletedTogetherLeaveAndComeBackAsAFullScanSees) {
    IndexSwitch on(true);
    enum class Pick { Everything, HalfOfALayer, Groups, LinesAttachedToKeptShapes, AcrossLayers, AWholeLayer };
    struct Case {
        const char* name;
        Pick pick;
        bool nudgedFirst;  // translated boxes placed later, after the delete
        bool addAfter;     // a graphic added to the emptied or thinned canvas
    };
    const Case cases[] = {
        {"everything", Pick::Everything, false, false},
        {"everything, then an add", Pick::Everything, false, true},
        {"everything after a nudge", Pick::Everything, true, false},
        {"half of a layer", Pick::HalfOfALayer, false, true},
        {"half of a layer after a nudge", Pick::HalfOfALayer, true, false},
        {"groups", Pick::Groups, false, false},
        {"lines attached to kept shapes", Pick::LinesAttachedToKeptShapes, false, false},
        {"across layers", Pick::AcrossLayers, true, true},
        {"a whole layer, the layer itself removed", Pick::AWholeLayer, true, true},
    };
    for (const Case& c : cases) {
        Scene s(GetParam());
        Asked asked;
        const auto own = s.ownLayers();
        if (c.pick == Pick::LinesAttachedToKeptShapes) {
            // Lines between shapes of the first layer; the shapes stay.
            std::vector<Graphic*> shapes;
            for (const auto& g : own[0]->graphics())
                if (!g->isGroup() && !dynamic_cast<LineGraphic*>(g.get())) shapes.push_back(g.get());
            for (std::size_t i = 0; i + 1 < shapes.size() && i < 12; i += 2) {
                auto line = LineGraphic::lineWithPoints({shapes[i]->center(), shapes[i + 1]->center()});
                own[0]->addGraphic(line, nullptr);
                std::static_pointer_cast<LineGraphic>(line)->setTail(shapes[i], nullptr);
                std::static_pointer_cast<LineGraphic>(line)->setHead(shapes[i + 1], nullptr);
            }
        }
        compareQueries(s, std::string(c.name) + ", before", asked);
        if (HasFatalFailure()) return;
        std::vector<Graphic*> doomed;
        for (std::size_t li = 0; li < own.size(); ++li) {
            const auto& list = own[li]->graphics();
            for (std::size_t i = 0; i < list.size(); ++i) {
                Graphic* g = list[i].get();
                bool take = false;
                switch (c.pick) {
                    case Pick::Everything: take = true; break;
                    case Pick::HalfOfALayer: take = li == 0 && i % 2 == 0; break;
                    case Pick::Groups: take = g->isGroup(); break;
                    case Pick::LinesAttachedToKeptShapes:
                        if (auto* line = dynamic_cast<LineGraphic*>(g)) take = line->headGraphic() != nullptr;
                        break;
                    case Pick::AcrossLayers: take = s.r.chance(60); break;
                    case Pick::AWholeLayer: take = li == 0; break;
                }
                if (take) doomed.push_back(g);
            }
        }
        ASSERT_FALSE(doomed.empty()) << c.name;
        ZDSpatialIndex& index = s.canvas->spatialIndex();
        if (c.nudgedFirst) {
            s.um.beginUndoGrouping();
            index.beginTranslatingGraphics();
            for (const auto& g : s.canvas->graphics()) g->moveBy(3, -2, &s.um);
            index.endTranslatingGraphicsPlacingLater();
            s.um.endUndoGrouping();
        }
        s.um.beginUndoGrouping();
        if (c.pick == Pick::AWholeLayer) s.canvas->removeLayer(own[0].get(), &s.um);
        else s.canvas->removeGraphics(doomed, &s.um);
        s.um.endUndoGrouping();
        if (c.nudgedFirst) index.placeTranslatedGraphics();
        if (c.pick == Pick::Everything) {
            ASSERT_TRUE(s.canvas->graphics().empty()) << c.name;
        }
        compareQueries(s, std::string(c.name) + ", deleted", asked);
        if (HasFatalFailure()) return;
        if (c.addAfter) {
            s.um.beginUndoGrouping();
            ZDLayer* into = c.pick == Pick::AWholeLayer ? own.back().get() : own[0].get();
            into->insertGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 50, 50}), 0, &s.um);
            s.um.endUndoGrouping();
            compareQueries(s, std::string(c.name) + ", added after", asked);
            if (HasFatalFailure()) return;
            s.um.undo();
        }
        for (const char* replay : {"undone", "redone", "undone again"}) {
            if (std::string(replay) == "redone") s.um.redo();
            else s.um.undo();
            compareQueries(s, std::string(c.name) + ", " + replay, asked);
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(asked.rects, 100) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SpatialIndexScenes, ::testing::Values(1u, 7u, 2024u, 99991u));

// A drag of many graphics, its notices held, step by step inside the
// index's translating bracket: every answer during the drag equals a full
// scan, and once it ends every box the index holds is the one the same steps
// leave without the bracket.
TEST_P(SpatialIndexScenes, TranslatedBoxesDuringADragEndAsTheStepsOneByOne) {
    IndexSwitch on(true);
    Scene dragged(GetParam()), stepped(GetParam());
    // Both asked alike (asking lays texts out, which widens boxes).
    Asked total, alike;
    compareQueries(dragged, "initial scene", total);
    compareQueries(stepped, "initial scene", alike);
    if (HasFatalFailure()) return;
    ASSERT_EQ(dragged.canvas->spatialIndex().count(), stepped.canvas->spatialIndex().count());
    const std::vector<std::shared_ptr<Graphic>> movingA = dragged.canvas->graphics(), movingB = stepped.canvas->graphics();
    ASSERT_EQ(movingA.size(), movingB.size());
    // Fractional steps forth and back, as a pointer at a zoom gives them.
    const std::vector<draw::Point> steps{{5.3, -3.1}, {0.25, 0.125}, {-7.7, 2.9}, {1e-3, 0}, {0, -11.05}, {3.3, 3.3}};
    ZDSpatialIndex& index = dragged.canvas->spatialIndex();
    dragged.portfolio.disallowNotifications();
    stepped.portfolio.disallowNotifications();
    index.beginTranslatingGraphics();
    int offsetBoxes = 0;
    for (int k = 0; k < 24; ++k) {
        const draw::Point d = steps[static_cast<std::size_t>(k) % steps.size()];
        for (const auto& g : movingA) g->moveBy(d.x, d.y, nullptr);
        for (const auto& g : movingB) g->moveBy(d.x, d.y, nullptr);
        if (k % 4 == 3) {
            compareQueries(dragged, "during the drag, step " + std::to_string(k), total);
            compareQueries(stepped, "step by step, step " + std::to_string(k), alike);
            if (HasFatalFailure()) return;
        }
        for (std::size_t i = 0; i < movingA.size(); ++i)
            offsetBoxes += index.boxOf(*movingA[i]) != stepped.canvas->spatialIndex().boxOf(*movingB[i]);
    }
    index.endTranslatingGraphics();
    dragged.portfolio.allowNotifications();
    stepped.portfolio.allowNotifications();
    // The drag took the offset boxes (else this is about nothing).
    EXPECT_GT(offsetBoxes, 100);
    expectSameBoxes(index, movingA, stepped.canvas->spatialIndex(), movingB);
    compareQueries(dragged, "after the drag", total);
    EXPECT_GT(total.rects, 200);
    EXPECT_GT(total.hits, 200);
}

// Moves as arrow keys make them, their notices told: each move inside a
// bracket that ends placing later, the boxes left at their offsets over many
// moves. Every answer meanwhile equals a full scan, and once the boxes are
// placed (when asked, by the end of a later bracket, or after some graphics
// changed otherwise) every box is the one the same moves leave one by one.
TEST_P(SpatialIndexScenes, BoxesLeftAtTheirOffsetsArePlacedLaterAsTheMovesOneByOne) {
    enum class Placed { WhenAsked, ByALaterBracket, AfterAResize };
    for (Placed how : {Placed::WhenAsked, Placed::ByALaterBracket, Placed::AfterAResize}) {
        SCOPED_TRACE("placed " + std::to_string(static_cast<int>(how)));
        IndexSwitch on(true);
        Scene nudged(GetParam()), stepped(GetParam());
        Asked total, alike;
        compareQueries(nudged, "initial scene", total);
        compareQueries(stepped, "initial scene", alike);
        if (HasFatalFailure()) return;
        const std::vector<std::shared_ptr<Graphic>> movingA = nudged.canvas->graphics(),
                                                    movingB = stepped.canvas->graphics();
        ASSERT_EQ(movingA.size(), movingB.size());
        const std::vector<draw::Point> moves{{1, 0}, {0.5, 0}, {3, -2}, {-4.5, 2.25}, {1e-3, 0}, {0, -1}};
        ZDSpatialIndex& index = nudged.canvas->spatialIndex();
        int offsetBoxes = 0;
        for (int k = 0; k < 12; ++k) {
            const draw::Point d = moves[static_cast<std::size_t>(k) % moves.size()];
            index.beginTranslatingGraphics();
            for (const auto& g : movingA) g->moveBy(d.x, d.y, nullptr);
            index.endTranslatingGraphicsPlacingLater();
            for (const auto& g : movingB) g->moveBy(d.x, d.y, nullptr);
            if (k % 3 == 2) {
                compareQueries(nudged, "moved, step " + std::to_string(k), total);
                compareQueries(stepped, "moved one by one, step " + std::to_string(k), alike);
                if (HasFatalFailure()) return;
            }
            for (std::size_t i = 0; i < movingA.size(); ++i)
                offsetBoxes += index.boxOf(*movingA[i]) != stepped.canvas->spatialIndex().boxOf(*movingB[i]);
        }
        // The moves left boxes at their offsets (else this is about nothing).
        EXPECT_GT(offsetBoxes, 100);
        switch (how) {
        case Placed::WhenAsked:
            index.placeTranslatedGraphics();
            break;
        case Placed::ByALaterBracket:
            index.beginTranslatingGraphics();
            index.endTranslatingGraphics();
            break;
        case Placed::AfterAResize:
            for (std::size_t i = 0; i < movingA.size(); i += 3)
                for (const auto* list : {&movingA, &movingB}) {
                    const draw::Rect b = (*list)[i]->bounds();
                    (*list)[i]->setBounds({b.x(), b.y(), b.width() + 7, b.height() + 3}, nullptr);
                }
            index.placeTranslatedGraphics();
            break;
        }
        expectSameBoxes(index, movingA, stepped.canvas->spatialIndex(), movingB);
        compareQueries(nudged, "placed", total);
        EXPECT_GT(total.rects, 200);
        EXPECT_GT(total.hits, 200);
    }
}

TEST(SpatialIndex, CandidatesAreFewForASmallRectangle) {
    IndexSwitch on(true);
    auto m = ZDModel::makeModel();
    std::vector<std::shared_ptr<Graphic>> list;
    for (int i = 0; i < 2000; ++i)
        list.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {(i % 50) * 40.0, (i / 50) * 40.0, 20, 20}));
    m->layers()[0]->addGraphics(list, nullptr);
    auto candidates = ZDSpatialIndex::candidatesInRect(*m, {105, 105, 10, 10});
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_LT(candidates[0].graphics.size(), 40u);
    EXPECT_EQ(m->spatialIndex().count(), 2000u);
    {
        IndexSwitch off(false);
        EXPECT_EQ(ZDSpatialIndex::candidatesInRect(*m, {105, 105, 10, 10})[0].graphics.size(), 2000u);
    }
    // The graphic at (120, 120) is the only one met, and moving it away is heard.
    auto met = m->visibleGraphicsInRect({125, 125, 10, 10}, false);
    ASSERT_EQ(met.size(), 1u);
    met[0]->moveBy(5000, 0, nullptr);
    EXPECT_TRUE(m->visibleGraphicsInRect({125, 125, 10, 10}, false).empty());
    EXPECT_EQ(m->visibleGraphicsInRect({5125, 125, 10, 10}, false), met);
}

// The first queries of an index not built (a drawing's first display)
// pass over the canvas without building it, and answer what the built index
// answers: the same graphics in the same order on the same layers, for
// rectangles anywhere, over everything, of no size and with NaN edges, with
// the scene's huge, far, empty, grouped and hidden or locked graphics; the
// index is built at the query after them.
TEST(SpatialIndex, AnUnbuiltIndexAnswersByAScanAsTheBuiltOneAnswers) {
    IndexSwitch on(true);
    Scene s(7u);
    for (int i = 0; i < 30; ++i) s.step();
    ZDSpatialIndex& index = s.canvas->spatialIndex();
    const Graphic& some = *s.canvas->graphics().front();
    std::vector<draw::Rect> rects = {{-1e7, -1e7, 2e7, 2e7},
                                     {300, 300, 0, 0},
                                     {5000, 5000, 10, 10},
                                     {std::nan(""), 0, 10, 10},
                                     {3e12, 3e12, 50, 50}};
    for (int i = 0; i < 40; ++i) rects.push_back(s.randomRect());
    std::size_t answered = 0;
    for (const draw::Rect& rect : rects) {
        SCOPED_TRACE(std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) +
                     " x " + std::to_string(rect.height()));
        index.invalidate();
        std::vector<std::vector<ZDSpatialIndex::Candidate>> scanned(ZDSpatialIndex::kScansBeforeBuilding);
        for (auto& answer : scanned) {
            index.graphicsMeetingRect(rect, answer);
            EXPECT_FALSE(index.boxOf(some)) << "a scan built the index";
        }
        std::vector<ZDSpatialIndex::Candidate> built;
        index.graphicsMeetingRect(rect, built);
        ASSERT_TRUE(index.boxOf(some)) << "built at the query after the scans";
        for (const auto& answer : scanned) {
            ASSERT_EQ(answer.size(), built.size());
            for (std::size_t k = 0; k < built.size(); ++k) {
                EXPECT_EQ(answer[k].graphic, built[k].graphic) << k;
                EXPECT_EQ(answer[k].layer, built[k].layer) << k;
            }
        }
        answered += !built.empty();
    }
    EXPECT_GT(answered, 20u);
}

// The canvas's extent after a read boxes every graphic for the unbuilt
// index, and its first scans read those boxes: they answer what the built
// index answers whether nothing changed after the extent, a text was laid
// out (one reaching far past its shape among them), a graphic moved, came,
// left or changed its stroke, or a layer was put in another order.
TEST(SpatialIndex, TheScansAfterTheExtentAnswerAsTheBuiltIndexWhateverCameBetween) {
    IndexSwitch on(true);
    struct Case {
        const char* name;
        bool boxesRead;  // the scans still read the extent's boxes
        std::function<void(Scene&, Graphic& overflowing)> between;
    };
    const std::vector<Case> cases = {
        {"nothing", true, [](Scene&, Graphic&) {}},
        {"texts laid out", true,
         [](Scene& s, Graphic& overflowing) {
             overflowing.textArea()->usedTextRect();
             for (const auto& g : s.canvas->graphics())
                 if (const TextArea* t = g->textArea(); t && !t->isEmpty()) t->usedTextRect();
         }},
        {"a graphic moved", false, [](Scene& s, Graphic&) { s.canvas->graphics()[3]->moveBy(900, 700, nullptr); }},
        {"the overflowing one moved", false, [](Scene&, Graphic& overflowing) { overflowing.moveBy(-60, 0, nullptr); }},
        {"a stroke widened", false,
         [](Scene& s, Graphic&) {
             s.canvas->graphics()[5]->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(80), nullptr);
         }},
        {"a graphic added", false,
         [](Scene& s, Graphic&) {
             s.canvas->layers()[0]->insertGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {50, 50, 300, 300}), 0,
                                                  nullptr);
         }},
        {"a graphic removed", false,
         [](Scene& s, Graphic&) {
             s.canvas->removeGraphics({s.canvas->graphics()[2].get()}, nullptr);
         }},
        {"layers reordered", false,
         [](Scene& s, Graphic&) {
             if (s.canvas->layers().size() > 1) s.canvas->moveLayer(s.canvas->layers()[0].get(), 1, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(11u);
        for (int i = 0; i < 30; ++i) s.step();
        // A text far longer than its shape holds: laid out, its lines reach
        // above and below where the shape's container does.
        auto overflowing = ShapedGraphic::graphicWithShapeName("Rectangle", {600, 600, 30, 16});
        overflowing->setTextContents("A label that reaches far past its small shape above it and below it", nullptr);
        s.canvas->layers()[0]->insertGraphic(overflowing, 0, nullptr);
        ZDSpatialIndex& index = s.canvas->spatialIndex();
        s.canvas->invalidateSpatialIndex();  // as a read leaves it
        ASSERT_FALSE(overflowing->textArea()->hasLayout());
        s.canvas->integralDrawingBoundsOfGraphics();  // the extent, as a window asks for it
        ASSERT_TRUE(index.holdsMadeBoxes());
        c.between(s, *overflowing);
        std::vector<draw::Rect> rects = {{-1e7, -1e7, 2e7, 2e7}, {300, 300, 0, 0}, {std::nan(""), 0, 10, 10}};
        if (overflowing->textArea()->hasLayout()) {
            const draw::Rect used = overflowing->textArea()->usedTextRect();
            const draw::Rect lines = textTransformOfGraphic(*overflowing).transformRect(used);
            ASSERT_LT(lines.minY(), overflowing->frame().minY() - 10) << "the text reaches past its shape";
            // Asked first: the layouts stay for the rounds after.
            rects.insert(rects.begin(), {lines.midX(), lines.minY() + 1, 1, 1});
        }
        for (int i = 0; i < 25; ++i) rects.push_back(s.randomRect());
        std::vector<std::vector<std::vector<ZDSpatialIndex::Candidate>>> scanned(rects.size());
        // Each rectangle asked of the scans, then of the built index.
        for (std::size_t q = 0; q < rects.size(); ++q) {
            if (q > 0) {
                s.canvas->invalidateSpatialIndex();
                s.canvas->integralDrawingBoundsOfGraphics();  // the extent, as a window asks for it
                c.between(s, *overflowing);
            }
            scanned[q].resize(ZDSpatialIndex::kScansBeforeBuilding);
            for (std::size_t n = 0; n < scanned[q].size(); ++n) {
                index.graphicsMeetingRect(rects[q], scanned[q][n]);
                // Read, they are kept for the scans to come; stale, let go at
                // once (the first round: a change made again may change nothing).
                const bool last = n + 1 == scanned[q].size();
                const bool nan = std::isnan(rects[q].x());
                if (last || q == 0) EXPECT_EQ(index.holdsMadeBoxes(), !last && (c.boxesRead || nan)) << q << " " << n;
            }
            std::vector<ZDSpatialIndex::Candidate> built;
            index.graphicsMeetingRect(rects[q], built);
            for (const auto& answer : scanned[q]) {
                ASSERT_EQ(answer.size(), built.size()) << q;
                for (std::size_t k = 0; k < built.size(); ++k) {
                    EXPECT_EQ(answer[k].graphic, built[k].graphic) << q << " " << k;
                    EXPECT_EQ(answer[k].layer, built[k].layer) << q << " " << k;
                }
            }
        }
    }
}

// Building the index lays no text out (a canvas's first display would pay
// for every text it holds); a text that does not fit its shape is found
// where its lines reach once it is laid out, alone or in a group.
TEST(SpatialIndex, LaysOutNoTextAndFindsOverflowingTextOnceLaidOut) {
    IndexSwitch on(true);
    for (bool grouped : {false, true}) {
        SCOPED_TRACE(grouped);
        auto m = ZDModel::makeModel();
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 40, 20});
        shape->setTextContents("A longer label that does not fit in a small shape at all", nullptr);
        auto other = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 400, 20, 20});
        std::shared_ptr<Graphic> top = shape;
        if (grouped) {
            auto group = std::make_shared<Group>();
            group->setGraphics({shape, other}, nullptr);
            top = group;
        }
        m->layers()[0]->addGraphic(top, nullptr);
        ASSERT_EQ(m->spatialIndex().count(), 1u);
        EXPECT_FALSE(shape->textArea()->hasLayout()) << "the index laid the text out";
        const draw::Rect used = shape->textArea()->usedTextRect();
        ASSERT_LT(used.minY(), 99.0) << "the text reaches above the shape";
        const draw::Point above{used.midX(), used.minY() + 0.5};
        std::vector<ZDSpatialIndex::Candidate> met;
        m->spatialIndex().graphicsMeetingRect(ZDSpatialIndex::rectAroundPoint(above, 0), met);
        ASSERT_EQ(met.size(), 1u);
        EXPECT_EQ(met[0].graphic, top.get());
    }
}

TEST(SpatialIndex, FollowsReadsAndGraphicsLeavingForAnotherCanvas) {
    IndexSwitch on(true);
    ZDPortfolio portfolio;
    auto a = portfolio.addModelAtIndex(0, nullptr);
    auto b = portfolio.addModelAtIndex(1, nullptr);
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 30, 30});
    a->addGraphic(box, nullptr);
    EXPECT_EQ(a->graphicAtPoint({20, 20}, 0, false, false, false), box);
    // Onto the other canvas: the first no longer finds it, the second does.
    b->layers()[0]->insertGraphic(box, 0, nullptr);
    EXPECT_EQ(a->graphicAtPoint({20, 20}, 0, false, false, false), nullptr);
    EXPECT_EQ(b->graphicAtPoint({20, 20}, 0, false, false, false), box);
    // Merging a read canvas into the first: its graphics are found at once.
    fnd::Value plist = b->propertyListRepresentation(nullptr);
    ASSERT_TRUE(a->loadPropertyListRepresentation(plist, nullptr, true).ok());
    auto found = a->graphicAtPoint({20, 20}, 0, false, false, false);
    ASSERT_TRUE(found);
    EXPECT_NE(found, box);
    EXPECT_EQ(raw(a->visibleGraphicsInRect({0, 0, 100, 100}, false)), std::vector<Graphic*>{found.get()});
}

// A graphic that goes between two canvases is held by both indexes for a
// while, and an index may be dropped whole (a read) while its graphics live:
// each index finds a graphic's own entry, never the other's, through every
// move, translation and rebuild. Each case is a sequence of steps: A or B
// puts the graphic on that canvas, m moves it, t translates it as a nudge
// does (placed later), p places what was translated, r drops the index of
// the canvas it is on and o the other's.
TEST(SpatialIndex, AGraphicGoneBetweenCanvasesIsFoundWhereItIsByEachIndex) {
    IndexSwitch on(true);
    const std::vector<std::string> cases = {"AmBmAm", "AtBtAtp", "AtrtpBtt", "ABoAmtBm", "AtBrAtpBmoAt", "ABABtmtA"};
    for (const std::string& steps : cases) {
        ZDPortfolio portfolio;
        std::shared_ptr<ZDModel> canvases[2] = {portfolio.addModelAtIndex(0, nullptr), portfolio.addModelAtIndex(1, nullptr)};
        // A graphic on each canvas that stays, so each index is built and kept.
        for (auto& c : canvases) c->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {900, 900, 20, 20}), nullptr);
        auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 30, 30});
        int on = -1;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const char step = steps[i];
            const std::string context = steps + " after step " + std::to_string(i + 1);
            if (step == 'A' || step == 'B') {
                const int to = step - 'A';
                if (on < 0) canvases[to]->addGraphic(box, nullptr);
                else canvases[to]->layers()[0]->insertGraphic(box, 0, nullptr);
                on = to;
            } else if (step == 'm') {
                box->moveBy(37, 23, nullptr);
            } else if (step == 't') {
                ZDSpatialIndex& index = canvases[on]->spatialIndex();
                index.beginTranslatingGraphics();
                box->moveBy(-11, 41, nullptr);
                index.endTranslatingGraphicsPlacingLater();
            } else if (step == 'p') {
                canvases[on]->spatialIndex().placeTranslatedGraphics();
            } else if (step == 'r' || step == 'o') {
                canvases[step == 'r' ? on : 1 - on]->spatialIndex().invalidate();
            }
            const draw::Point center = box->frame().center();
            for (int c = 0; c < 2; ++c) {
                // An index dropped answers its first two queries by a scan, then is built.
                for (int ask = 0; ask < 3; ++ask)
                    ASSERT_EQ(canvases[c]->graphicAtPoint(center, 0, false, false, false), c == on ? box : nullptr)
                        << context << ", canvas " << c << ", ask " << ask;
                EXPECT_EQ(raw(canvases[c]->visibleGraphicsInRect(box->drawingBounds(), false)),
                          c == on ? std::vector<Graphic*>{box.get()} : std::vector<Graphic*>{})
                    << context << ", canvas " << c;
            }
            const auto held = canvases[on]->spatialIndex().boxOf(*box);
            ASSERT_TRUE(held) << context;
            EXPECT_TRUE(draw::containsRect(*held, box->drawingBounds())) << context;
        }
    }
}

// A graphic changed while its notices are held (a paste moving what it just
// added, a duplicate, a tool shaping its new graphic) is found where it is
// now, not where it was when the index last heard of it.
TEST(SpatialIndex, FollowsChangesMadeWhileNoticesAreHeld) {
    IndexSwitch on(true);
    ZDPortfolio portfolio;
    auto m = portfolio.addModelAtIndex(0, nullptr);
    auto other = ShapedGraphic::graphicWithShapeName("Rectangle", {600, 600, 30, 30});
    m->addGraphic(other, nullptr);
    ASSERT_EQ(m->graphicAtPoint({610, 610}, 0, false, false, false), other);  // the index is built
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 30, 30});
    box->disallowNotifications();
    m->addGraphic(box, nullptr);
    box->moveBy(400, 300, nullptr);
    box->setBounds({410, 310, 60, 50}, nullptr);
    box->allowNotifications();
    EXPECT_EQ(m->graphicAtPoint({460, 350}, 0, false, false, false), box) << "hit where it is drawn";
    EXPECT_EQ(m->graphicAtPoint({20, 20}, 0, false, false, false), nullptr) << "not where it was added";
    EXPECT_EQ(raw(m->visibleGraphicsInRect({400, 300, 100, 100}, false)), std::vector<Graphic*>{box.get()});
    EXPECT_TRUE(m->visibleGraphicsInRect({0, 0, 60, 60}, false).empty());
}

namespace {

std::vector<std::uint8_t> drawDirty(const ZDModel& m, const draw::Rect& dirty) {
    draw::BitmapOptions o;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create({kArea, kArea}, o);
    EXPECT_TRUE(target.ok());
    if (!target.ok()) return {};
    auto& t = **target;
    ZDDrawingViewProperties props;
    props.pixelsPerPoint = 1;
    ZDModelDrawingOptions options;
    options.dirtyRect = dirty;
    drawModel(m, t.context(), props, options);
    draw::BitmapView px = t.pixels();
    std::vector<std::uint8_t> out;
    for (int y = 0; y < px.height; ++y)
        out.insert(out.end(), px.data + static_cast<std::size_t>(y) * px.stride,
                   px.data + static_cast<std::size_t>(y) * px.stride + static_cast<std::size_t>(px.width) * 4);
    return out;
}

}  // namespace

TEST(SpatialIndex, DrawingADirtyRectGivesTheSamePixelsAsWithoutTheIndex) {
    Scene s(31337);
    for (int i = 0; i < 40; ++i) s.step();
    // Whatever the steps did to the layers' flags, the layers show now but one.
    for (const auto& layer : s.canvas->combinedLayers()) layer->setIsVisible(true, nullptr);
    if (s.canvas->layers().size() > 1) s.canvas->layers().back()->setIsVisible(false, nullptr);
    const draw::Rect dirty[] = {{300, 300, 10, 10}, {0, 0, 400, 250}, {640, 200, 300, 500}, {-50, 900, 1300, 80}};
    int differentFromBlank = 0;
    const auto blank = [] {
        auto empty = ZDModel::makeModel();
        return drawDirty(*empty, {0, 0, 1, 1});
    }();
    for (const draw::Rect& r : dirty) {
        std::vector<std::uint8_t> with, without;
        {
            IndexSwitch on(true);
            with = drawDirty(*s.canvas, r);
        }
        {
            IndexSwitch off(false);
            without = drawDirty(*s.canvas, r);
        }
        ASSERT_FALSE(with.empty());
        EXPECT_TRUE(with == without) << "dirty rect " << r.x() << "," << r.y();
        differentFromBlank += with != blank;
    }
    EXPECT_GE(differentFromBlank, 3);
}
