// Canvases and layers: order of layers and graphics, layer operations with
// undo and redo, shared layers, canvas geometry, grid, queries, notifications.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDModel.h"
#include "ZDModelTestSupport.h"
#include "foundation/NotificationCenter.h"

using namespace zdtest;

namespace {

// Records the notifications posted under the given names, both as a count per name and as the full
// notes in order of arrival. The callbacks hold a pointer to this object, so a Counter must stay
// where it was built, neither copied nor moved, while they are registered. Tests limit what is
// counted by creating it after their setup and by giving it a scope of its own.
struct Counter {
    std::map<std::string, int> counts;
    std::vector<fnd::ObserverToken> tokens;
    std::vector<fnd::Notification> seen;
    // The null second argument names no particular sender, so notes from several objects land in
    // the same record; tests tell them apart by the object field of the note.
    explicit Counter(std::initializer_list<const char*> names) {
        for (const char* n : names)
            tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserver(n, nullptr, [this](const fnd::Notification& note) {
                ++counts[note.name];
                seen.push_back(note);
            }));
    }
    // Looking up a name that was never posted yields 0 but also inserts it into the map, so a test
    // that checks counts.empty() must not ask for a count first.
    int operator[](const std::string& n) { return counts[n]; }
};

// Lists names front to back over the combined layers, which include the shared ones as well as the
// canvas's own.
std::vector<std::string> layerNames(const ZDModel& m) {
    std::vector<std::string> out;
    for (const auto& l : m.combinedLayers()) out.push_back(l->name());
    return out;
}

}  // namespace

// The canvas keeps one flat list of graphics, and a layer is a contiguous range in it. With one
// graphic in the front layer and two in the back one, the ranges are index 0 with length 1 and
// index 1 with length 2.
TEST(ZDModel, GraphicsListIsFrontFirstWithOneRangePerLayer) {
    ZDPortfolio p;
    auto m = p.addModelAtIndex(0, nullptr);
    ASSERT_EQ(m->layers().size(), 1u);
    ZDLayer* back = m->layers()[0].get();
    // Combined index 0 is the frontmost place, so the layer the canvas came with moves to the
    // back.
    auto front = m->addLayerAtCombinedIndex(0, nullptr);
    auto b1 = shape("Rectangle", {0, 0, 10, 10});
    auto b2 = shape("Rectangle", {20, 0, 10, 10});
    auto f1 = shape("Circle", {0, 20, 10, 10});
    back->addGraphic(b1, nullptr);
    back->addGraphic(b2, nullptr);  // added at the front of its layer
    front->addGraphic(f1, nullptr);

    const auto& all = m->graphics();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], f1);
    EXPECT_EQ(all[1], b2);
    EXPECT_EQ(all[2], b1);
    EXPECT_EQ(front->graphicIndex(), 0u);
    EXPECT_EQ(back->graphicIndex(), 1u);
    EXPECT_EQ(back->graphicRange().length, 2u);
    // Compares addresses, not contents: the layer hands out the canvas's own list, so graphicIndex
    // and graphicRange are positions in that very list.
    EXPECT_EQ(&back->modelGraphics(), &m->graphics());
    EXPECT_EQ(b1->layer(), back);
    EXPECT_EQ(b1->model(), m.get());

    // Moving within the canvas's list stays inside the layer's range.
    m->moveGraphic(*b1, 1, back, nullptr);
    // The list was f1, b2, b1; putting b1 at index 1 gives f1, b1, b2.
    EXPECT_EQ(m->graphics()[1], b1);
    m->moveGraphic(*b1, 0, back, nullptr);  // before the range: the front of the layer
    // Index 0 belongs to the front layer, so the request is held to the start of the back layer's
    // range, which is 1, and f1 keeps its place.
    EXPECT_EQ(m->graphics()[1], b1);
    EXPECT_EQ(m->graphics()[0], f1);
}

// Runs each operation on a fresh document and compares whole snapshots: undo has to give back the
// state before, and redo the state after, down to the last property.
TEST(ZDModel, LayerOperationsUndoAndRedoExactly) {
    // The operation receives the document as an argument because a new one is built for each case;
    // layers and graphics have to be looked up inside the function, not captured beforehand.
    struct Case {
        const char* name;
        std::function<void(RichDocument&, fnd::UndoManager*)> op;
    };
    // An ASSERT inside one of these functions leaves that function alone, not the test; the loop
    // then goes on to its own comparisons. Combined index 2 is used for the shared layer, so these
    // cases depend on the layer order that buildRichDocument sets up.
    const std::vector<Case> cases = {
        {"add layer", [](RichDocument& d, fnd::UndoManager* um) { d.first->addLayerAtCombinedIndex(1, um); }},
        {"duplicate layer",
         [](RichDocument& d, fnd::UndoManager* um) { d.first->duplicateLayer(d.first->combinedLayers()[0].get(), um); }},
        {"duplicate shared layer",
         [](RichDocument& d, fnd::UndoManager* um) { d.first->duplicateLayer(d.first->combinedLayers()[2].get(), um); }},
        {"delete layer", [](RichDocument& d, fnd::UndoManager* um) { d.first->removeLayer(d.first->combinedLayers()[0].get(), um); }},
        {"move layer", [](RichDocument& d, fnd::UndoManager* um) { d.first->moveLayer(d.first->combinedLayers()[0].get(), 2, um); }},
        {"merge down",
         [](RichDocument& d, fnd::UndoManager* um) { ASSERT_TRUE(d.first->mergeLayerDown(d.first->combinedLayers()[0].get(), um)); }},
        {"convert to shared",
         [](RichDocument& d, fnd::UndoManager* um) { ASSERT_TRUE(d.first->convertLayerToShared(d.first->combinedLayers()[1].get(), um)); }},
        {"convert to artboard",
         [](RichDocument& d, fnd::UndoManager* um) { d.first->convertLayerToArtboard(d.first->combinedLayers()[0].get(), true, um); }},
        {"move graphics to layer",
         [](RichDocument& d, fnd::UndoManager* um) {
             // Takes the first and third graphic, leaving one between them, so undo must put them
             // back at separate positions and not as one block. The copied list also keeps the
             // graphics alive while the layers change.
             auto g = d.first->layers()[0]->graphics();
             d.first->moveGraphicsToLayer({g[0].get(), g[2].get()}, d.first->layers()[1].get(), um);
         }},
        {"layer flags",
         [](RichDocument& d, fnd::UndoManager* um) {
             // Four separate setters run in one step, and the single undo below must take all of
             // them back.
             ZDLayer* l = d.first->combinedLayers()[0].get();
             l->setName("Renamed", um);
             l->setIsVisible(false, um);
             l->setIsLocked(true, um);
             l->setIsPrintable(false, um);
         }},
        {"shared layer name retitles the master",
         [](RichDocument& d, fnd::UndoManager* um) { d.first->combinedLayers()[2]->setName("Footer", um); }},
        {"remove graphics",
         [](RichDocument& d, fnd::UndoManager* um) {
             // The copy keeps the removed graphics alive and the indices steady. Positions 1 and 3
             // are not neighbours, so undo has to restore two distinct places in the list.
             auto g = d.first->graphics();
             d.first->removeGraphics({g[1].get(), g[3].get()}, um);
         }},
        {"canvas settings",
         [](RichDocument& d, fnd::UndoManager* um) {
             d.first->setSheetTitle("Renamed canvas", um);
             d.first->setHorizontalPages(3, 2, um);
             d.first->setAutosizingBehavior(ZDAutosizeRight | ZDAutosizeDown, um);
             d.first->setRulerOrigin({5, 6}, um);
             LayoutInfo layout;
             layout.engine = "neato";
             layout.flags = 3;
             d.first->setLayoutInfo(layout, um);
             d.first->setOutlineStyleURL("file:///styles/outline.diagramstyle", um);
         }},
        {"automatic styling", [](RichDocument& d, fnd::UndoManager* um) { d.first->setAutoStyle(true, um); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument d = buildRichDocument();
        fnd::UndoManager um;
        // Attached after the document is built, so building it leaves nothing on the undo stack.
        d.portfolio->setUndoManager(&um);
        fnd::Value before = snapshot(*d.portfolio);
        undoStep(um, [&] { c.op(d, &um); });
        fnd::Value after = snapshot(*d.portfolio);
        // Without this check an operation that did nothing would pass, since undo and redo would
        // then compare equal states.
        EXPECT_NE(before, after);
        ASSERT_TRUE(um.canUndo());
        um.undo();
        EXPECT_PLIST_EQ(snapshot(*d.portfolio), before);
        // Redo is compared with the snapshot taken after the operation, so it must also bring back
        // details such as generated names and identifiers if the snapshot holds them, not merely a
        // similar result.
        um.redo();
        EXPECT_PLIST_EQ(snapshot(*d.portfolio), after);
    }
}

// Merging puts the upper layer's graphics ahead of those in the layer below, so what was in front
// stays in front.
TEST(ZDModel, MergeDownKeepsTheStackingOrder) {
    ZDPortfolio p;
    auto m = p.addModelAtIndex(0, nullptr);
    auto top = m->addLayerAtCombinedIndex(0, nullptr);
    auto t1 = shape("Rectangle", {0, 0, 5, 5}), t2 = shape("Rectangle", {0, 0, 6, 6});
    auto u1 = shape("Rectangle", {0, 0, 7, 7});
    // Graphics added as a list keep the list's order, t1 in front of t2, whereas graphics added
    // one by one each go to the front.
    top->addGraphics({t1, t2}, nullptr);
    // The original layer is now at index 1, since the new one was inserted at 0.
    m->layers()[1]->addGraphic(u1, nullptr);
    ASSERT_TRUE(m->mergeLayerDown(top.get(), nullptr));
    ASSERT_EQ(m->combinedLayers().size(), 1u);
    EXPECT_EQ(m->graphics(), (std::vector<std::shared_ptr<Graphic>>{t1, t2, u1}));
    // The backmost layer has nothing behind it.
    EXPECT_FALSE(m->mergeLayerDown(m->layers()[0].get(), nullptr));
}

// A name in use gets the next free number, and a number already at its end is counted on from
// rather than extended.
TEST(ZDModel, UniqueLayerNames) {
    ZDPortfolio p;
    auto m = p.addModelAtIndex(0, nullptr);  // "Layer 1"
    m->addLayerAtCombinedIndex(0, nullptr)->setName("Notes", nullptr);
    m->addLayerAtCombinedIndex(0, nullptr)->setName("Notes 2", nullptr);
    // "Notes" is taken and so is "Notes 2", which leads to "Notes 3". "Notes 2" also gives "Notes
    // 3", not "Notes 2 2".
    struct Row {
        std::string base;
        std::string expected;
    } rows[] = {{"Sketch", "Sketch"}, {"Layer 1", "Layer 2"}, {"Notes", "Notes 3"}, {"Notes 2", "Notes 3"}};
    for (const auto& r : rows) EXPECT_EQ(m->uniqueName(r.base, nullptr), r.expected) << r.base;
    // A layer does not collide with itself.
    EXPECT_EQ(m->uniqueName("Notes", m->combinedLayers()[1].get()), "Notes");
    // Asking for a unique name renames nothing. The order shown here is also why index 1 above is
    // the layer called "Notes".
    EXPECT_EQ(layerNames(*m), (std::vector<std::string>{"Notes 2", "Notes", "Layer 1"}));
}

TEST(ZDModel, SharedLayersShowTheMasterEverywhere) {
    RichDocument d = buildRichDocument();
    ASSERT_EQ(d.first->sharedLayers().size(), 1u);
    EXPECT_EQ(d.first->sharedLayers()[0]->name(), "Letterhead");
    // A copied pointer to the master's graphic; the searches below compare by identity, so a mere
    // look-alike in a canvas's list would not count as found.
    auto masterGraphic = d.master->graphics()[0];
    // Not in the canvas's own list, but among the visible graphics with masters.
    auto own = d.first->graphics();
    EXPECT_EQ(std::find(own.begin(), own.end(), masterGraphic), own.end());
    auto visible = d.first->visibleGraphics(true);
    EXPECT_NE(std::find(visible.begin(), visible.end(), masterGraphic), visible.end());
    auto withoutMasters = d.first->visibleGraphics(false);
    EXPECT_EQ(std::find(withoutMasters.begin(), withoutMasters.end(), masterGraphic), withoutMasters.end());
    auto dependents = d.master->dependentModels();
    // The first and the second canvas both show the master, and the master is not counted as its
    // own dependent.
    EXPECT_EQ(dependents.size(), 2u);
    EXPECT_TRUE(d.master->isMasterModel());
    EXPECT_FALSE(d.first->isMasterModel());

    // A change of the master's graphic reaches both canvases showing it.
    Counter c({GraphicsInvalidationNotification});
    // A set, because it matters who reported the change, not how often or in which order.
    std::set<const void*> objects;
    masterGraphic->moveBy(5, 0, nullptr);
    for (const auto& n : c.seen) objects.insert(n.object);
    EXPECT_TRUE(objects.count(d.first));
    EXPECT_TRUE(objects.count(d.second));
    EXPECT_TRUE(objects.count(d.master.get()));
}

// Follows one canvas through its size in pages and in points, then lets it grow. The steps build
// on each other: the page counts and graphics left by one are the start of the next.
TEST(ZDModel, CanvasSizeInPagesAndPoints) {
    ZDPortfolio p;
    auto m = p.addModelAtIndex(0, nullptr);
    m->setPageSize({100, 200}, nullptr);
    m->setHorizontalPages(2, 3, nullptr);
    // 2 pages of 100 across and 3 pages of 200 down make 200 by 600.
    EXPECT_EQ(m->finiteCanvasRect(), draw::Rect(0, 0, 200, 600));
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({300, 250}, nullptr);
    EXPECT_EQ(m->finiteCanvasRect(), draw::Rect(0, 0, 300, 250));
    m->setCanvasSizeIsMeasuredInPages(true, nullptr);

    // Growing to the right and down adds whole pages; no bits: no growth.
    auto far = shape("Rectangle", {350, 650, 20, 20});
    // The graphic spans 350 to 370 across and 650 to 670 down, past the 200 by 600 canvas on both
    // sides.
    m->layers()[0]->addGraphic(far, nullptr);
    EXPECT_FALSE(m->updateGeometryForViewRect({}));
    m->setAutosizingBehavior(ZDAutosizeRight | ZDAutosizeDown, nullptr);
    EXPECT_TRUE(m->updateGeometryForViewRect({}));
    // Reaching 370 takes 4 pages of 100, and reaching 670 takes 4 pages of 200.
    EXPECT_EQ(m->horizontalPages(), 4);
    EXPECT_EQ(m->verticalPages(), 4);
    // A second call finds room enough and reports no change, so repeating the update does not keep
    // enlarging the canvas.
    EXPECT_FALSE(m->updateGeometryForViewRect({}));
    // Growing left moves the origin by whole pages.
    auto left = shape("Rectangle", {-30, 10, 10, 10});
    m->layers()[0]->addGraphic(left, nullptr);
    // This replaces the earlier bits: from here on the canvas grows to the left but no longer to
    // the right or down.
    m->setAutosizingBehavior(ZDAutosizeLeft, nullptr);
    EXPECT_TRUE(m->updateGeometryForViewRect({}));
    // The graphic starts at -30, so one page of 100 is added on the left. The origin becomes -100
    // and the count goes from 4 to 5, which leaves the right edge at 400.
    EXPECT_EQ(m->finiteCanvasRect().minX(), -100);
    EXPECT_EQ(m->horizontalPages(), 5);

    // The drawing rectangle holds every graphic; paginated it is whole pages
    // on the sides the canvas grows to, and reaches only as far as the
    // graphics do past the others.
    auto outside = shape("Rectangle", {10, 900, 10, 10});
    // The graphic ends at 910, below the canvas's bottom edge at 800.
    m->layers()[0]->addGraphic(outside, nullptr);
    draw::Rect r = m->drawingRectWithPageSize({100, 200}, true);
    EXPECT_GE(r.maxY(), outside->drawingBounds().maxY());
    // Whole pages would end at 1000. The allowance of 2 leaves room for rounding the edge outward
    // but not for an extra page.
    EXPECT_LT(r.maxY(), outside->drawingBounds().maxY() + 2) << "no page below a canvas that does not grow down";
    EXPECT_EQ(std::fmod(r.width(), 100.0), 0);
    m->setAutosizingBehavior(ZDAutosizeLeft | ZDAutosizeDown, nullptr);
    r = m->drawingRectWithPageSize({100, 200}, true);
    EXPECT_GE(r.maxY(), outside->drawingBounds().maxY());
    // With the downward bit set the height is now a multiple of 200; from a top edge at 0,
    // covering 910 takes five pages, or 1000.
    EXPECT_EQ(std::fmod(r.height(), 200.0), 0);
    EXPECT_EQ(std::fmod(r.width(), 100.0), 0);
}

TEST(ZDModel, GridPointSnapsOnlyWhenSnapping) {
    auto m = ZDModel::create();
    GridInfo g;
    g.gridSpacing = 10;
    m->setGridInfo(g, nullptr);
    // A spacing alone changes nothing; the point comes back as it was until snapping is switched
    // on.
    EXPECT_EQ(m->gridPoint({13, 27}), draw::Point(13, 27));
    g.snapsToGrid = true;
    m->setGridInfo(g, nullptr);
    EXPECT_EQ(m->gridPoint({13, 27}), draw::Point(10, 30));
    // Each coordinate goes to the nearest multiple of 10, also below zero. Rounding down would
    // turn -14 into -20, and cutting off would turn 5.5 into 0.
    EXPECT_EQ(m->gridPoint({-14, 5.5}), draw::Point(-10, 10));
}

TEST(ZDModel, GraphicsInRectMetOrEnclosedOnVisibleUnlockedLayers) {
    ZDPortfolio p;
    auto m = p.addModelAtIndex(0, nullptr);
    auto inside = shape("Rectangle", {10, 10, 20, 20});
    // Spans 90 to 130, so it crosses the right edge of the search rectangle at 100: met by it, but
    // not enclosed.
    auto across = shape("Rectangle", {90, 10, 40, 20});
    auto away = shape("Rectangle", {300, 300, 20, 20});
    m->layers()[0]->addGraphics({inside, across, away}, nullptr);
    auto hidden = m->addLayerAtCombinedIndex(0, nullptr);
    // Lies wholly inside the search rectangle, so its hidden layer is what keeps it out of both
    // results.
    auto ghost = shape("Rectangle", {12, 12, 5, 5});
    hidden->addGraphic(ghost, nullptr);
    hidden->setIsVisible(false, nullptr);

    std::set<Graphic*> met, enclosed;
    // The results are added to the set passed in, hence one set per query. As expected below, 1
    // collects whatever the rectangle meets and 33 just what it encloses.
    m->addGraphicsInRect({0, 0, 100, 100}, 1, met);
    m->addGraphicsInRect({0, 0, 100, 100}, 33, enclosed);
    EXPECT_EQ(met, (std::set<Graphic*>{inside.get(), across.get()}));
    EXPECT_EQ(enclosed, (std::set<Graphic*>{inside.get()}));
    // The union runs from 10 to 320 both ways, which makes 310 by 310.
    EXPECT_EQ(m->boundsForGraphics({inside, away}), draw::Rect(10, 10, 310, 310));
    draw::Rect integral = ZDModel::integralDrawingBoundsForGraphics({inside});
    // Rounding an already whole rectangle changes nothing, and the next check shows that the
    // rounding went outward.
    EXPECT_EQ(integral, draw::integralRect(integral));
    EXPECT_TRUE(draw::containsRect(integral, inside->drawingBounds()));
}

// While changes are accumulated the portfolio stays silent, then reports them together when
// accumulation ends. The three blocks give each mode its own Counter, so counts from one do not
// reach the next.
TEST(ZDModel, AccumulatedChangesAreReportedOnce) {
    RichDocument d = buildRichDocument();
    auto graphics = d.first->graphics();
    ASSERT_GE(graphics.size(), 3u);
    {
        Counter c({GraphicsDidChangeNotification, GraphicsInvalidationNotification});
        // Kept apart from the first Counter so that its record holds just the two canvas notices,
        // which the choice between first and last note below relies on.
        Counter each({AccumulatedGraphicChangeNotification});
        d.portfolio->setIsAccumulatingGraphicChanges(true);
        for (const auto& g : graphics) g->moveBy(3, 4, nullptr);
        graphics[0]->moveBy(1, 1, nullptr);  // twice: still told once
        auto added = shape("Rectangle", {1, 1, 2, 2});
        d.first->layers()[0]->addGraphic(added, nullptr);
        EXPECT_EQ(c[GraphicsDidChangeNotification], 0);
        EXPECT_EQ(c[GraphicsInvalidationNotification], 0);
        EXPECT_EQ(each[AccumulatedGraphicChangeNotification], 0);
        d.portfolio->setIsAccumulatingGraphicChanges(false);
        // Each graphic changed meanwhile is told once, as the object of its own notice.
        std::set<const void*> told, expected;
        for (const auto& n : each.seen) told.insert(n.object);
        for (const auto& g : graphics) expected.insert(g.get());
        expected.insert(added.get());
        // The set drops repeated objects, so equal sizes mean that no graphic was told twice, not
        // even the first one, which moved twice.
        EXPECT_EQ(each.seen.size(), told.size());
        // Inclusion rather than equality: other graphics may have been told as well. std::includes
        // needs sorted ranges, which the two sets provide.
        EXPECT_TRUE(std::includes(told.begin(), told.end(), expected.begin(), expected.end()));
        EXPECT_EQ(c[GraphicsDidChangeNotification], 1);
        ASSERT_EQ(c[GraphicsInvalidationNotification], 1);
        // The two notices may come in either order, so the wanted one is picked by its name.
        const auto& note = c.seen.back().name == GraphicsInvalidationNotification ? c.seen.back() : c.seen.front();
        EXPECT_EQ(note.object, d.first);
        // One more than the graphics moved, for the one added during accumulation.
        EXPECT_EQ(note.info(GraphicsKey).size(), graphics.size() + 1);
        EXPECT_EQ(note.info(DrawingBoundsKey).size(), 1u);
    }
    {
        // Without accumulation every change is reported, and nothing was gathered.
        Counter c({GraphicsDidChangeNotification, AccumulatedGraphicChangeNotification});
        for (const auto& g : graphics) g->moveBy(1, 0, nullptr);
        EXPECT_EQ(c[GraphicsDidChangeNotification], static_cast<int>(graphics.size()));
        EXPECT_EQ(c[AccumulatedGraphicChangeNotification], 0);
    }
    {
        // Switched off, nothing is posted at all.
        Counter c({GraphicsDidChangeNotification, GraphicsInvalidationNotification, StructuralChangeNotification});
        d.portfolio->disallowNotifications();
        graphics[0]->moveBy(1, 0, nullptr);
        d.first->addLayerAtCombinedIndex(0, nullptr);
        d.portfolio->allowNotifications();
        // An empty map, stronger than counts of 0: no name has been posted or looked up on this
        // Counter.
        EXPECT_TRUE(c.counts.empty());
    }
}

// Changes gathered and told together: the canvas's notice names each
// graphic once, in the order each first changed, and each graphic gets one
// notice of its own in that order; for changes in order and backwards (of
// every graphic or with repeats) and for one or two.
TEST(ZDModel, GatheredChangesNameEachGraphicOnceInTheOrderFirstChanged) {
    // Each row lists the shapes in the order they are moved. For 3, 1, 3, 0, 1, 2, 9, 3 the
    // expected report is 3, 1, 0, 2, 9; the rows 4, 4 and 6 leave a single graphic.
    const std::vector<std::vector<int>> cases{
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {3, 1, 3, 0, 1, 2, 9, 3}, {7, 2, 7, 2}, {4, 4}, {6},
    };
    for (const auto& order : cases) {
        SCOPED_TRACE(::testing::PrintToString(order));
        ZDPortfolio p;
        auto m = p.addModelAtIndex(0, nullptr);
        std::vector<std::shared_ptr<Graphic>> shapes;
        for (int i = 0; i < 10; ++i) shapes.push_back(shape("Rectangle", {i * 40.0, 0, 30, 30}));
        m->layers()[0]->addGraphics(shapes, nullptr);
        std::vector<long long> expected;
        std::vector<const void*> expectedObjects;
        // Searches a plain list instead of using a set, because a set would sort the entries and
        // lose the order of first change.
        for (int i : order)
            if (std::find(expected.begin(), expected.end(), identityValue(shapes[i].get())) == expected.end()) {
                expected.push_back(identityValue(shapes[i].get()));
                expectedObjects.push_back(shapes[i].get());
            }
        // Created after the shapes were added, so their insertion is not counted.
        Counter c({GraphicsInvalidationNotification, AccumulatedGraphicChangeNotification});
        p.setIsAccumulatingGraphicChanges(true);
        for (int i : order) shapes[i]->moveBy(1, 2, nullptr);
        p.setIsAccumulatingGraphicChanges(false);
        std::vector<long long> named;
        std::vector<const void*> told;
        for (const auto& n : c.seen) {
            if (n.name == GraphicsInvalidationNotification) {
                // One graphic alone is named by itself.
                if (n.info(GraphicKey).isNumber()) named.push_back(n.info(GraphicKey).integerValue());
                // Several graphics come as an array under this key. Both keys are read into one
                // list, so a graphic named under both would show up as a repeat and fail the
                // comparison.
                for (const auto& v : n.info(GraphicsKey).arrayValue()) named.push_back(v.integerValue());
            } else {
                told.push_back(n.object);
            }
        }
        EXPECT_EQ(c[GraphicsInvalidationNotification], 1);
        EXPECT_EQ(named, expected);
        EXPECT_EQ(told, expectedObjects);
    }
}

TEST(ZDModel, StructuralAndRemovalNotifications) {
    RichDocument d = buildRichDocument();
    Counter c({StructuralChangeNotification, ModelRemovedGraphicsNotification, LayerDidChangeInModelNotification,
               ModelDidAddLayerCloneNotification});
    // The copied pointer keeps the graphic alive after its removal, so its identity can still be
    // compared with the one in the notice.
    auto g = d.first->graphics()[0];
    d.first->removeGraphics({g.get()}, nullptr);
    EXPECT_EQ(c[ModelRemovedGraphicsNotification], 1);
    EXPECT_EQ(c.seen.back().info(GraphicKey).integerValue(), identityValue(g.get()));
    d.first->addLayerAtCombinedIndex(0, nullptr);
    // Counted since the start of the test, so the removal above and the new layer together may
    // post just one structural change.
    EXPECT_EQ(c[StructuralChangeNotification], 1);
    ZDLayer* layer = d.first->combinedLayers()[0].get();
    layer->setIsLocked(true, nullptr);
    EXPECT_EQ(c[LayerDidChangeInModelNotification], 1);
    EXPECT_EQ(c.seen.back().info(ZDNotificationUserInfoDictionaryLayerKey).integerValue(), identityValue(layer));
    // The argument is the opposite of the expected answer, so that a missing entry does not pass
    // for a false one.
    EXPECT_FALSE(c.seen.back().info(ZDNotificationUserInfoDictionaryLayerVisibilityKey).boolValue(true));
    layer->setIsVisible(false, nullptr);
    EXPECT_EQ(c[LayerDidChangeInModelNotification], 2);
    // The entry tells whether visibility is what changed, not whether the layer is visible: it is
    // true here although the layer was just hidden, and false after locking.
    EXPECT_TRUE(c.seen.back().info(ZDNotificationUserInfoDictionaryLayerVisibilityKey).boolValue(false));
    d.second->addMasterModel(d.master, 1, nullptr);
    EXPECT_EQ(c[ModelDidAddLayerCloneNotification], 1);
}

TEST(ZDModel, DuplicateLayerCopiesGraphicsWithFreshIdentity) {
    RichDocument d = buildRichDocument();
    ZDLayer* original = d.first->layers()[0].get();
    auto copy = d.first->duplicateLayer(original, nullptr);
    ASSERT_TRUE(copy);
    // The copy is placed in front of its original, which started at index 0.
    EXPECT_EQ(d.first->indexOfLayer(copy.get()), 0);
    EXPECT_EQ(copy->name(), "Layer 2");
    ASSERT_EQ(copy->graphicCount(), original->graphicCount());
    std::set<long> ids;
    for (Graphic* g : d.first->allGraphics()) ids.insert(g->getUID());
    // The set drops repeated identifiers, so equal sizes mean that the copies share none with the
    // originals or with each other.
    EXPECT_EQ(ids.size(), d.first->allGraphics().size());
    // A new object with the same content: the pointers differ while the text below is still
    // "Start".
    EXPECT_NE(copy->graphics()[0], original->graphics()[0]);
    EXPECT_EQ(copy->graphics()[0]->textArea()->string(), "Start");
    EXPECT_EQ(copy->graphics()[0]->model(), d.first);
}

// Loads one canvas's property list into another canvas of the same portfolio. The source stays in
// place, so any identifier taken over unchanged would clash with it.
TEST(ZDModel, MergingLoadAddsLayersGraphicsAndFreshIdentifiers) {
    RichDocument d = buildRichDocument();
    PropertyListExportContext out;
    fnd::Value plist = d.first->propertyListRepresentation(&out);
    std::size_t layersBefore = d.second->combinedLayers().size();
    std::size_t graphicsBefore = d.second->graphics().size();
    PropertyListImportContext in(plist);
    // The export gathers the images used, and they are handed over under their identifiers before
    // loading, so that the graphics being read can find them.
    for (const auto& ref : out.imageReferences()) in.setImageReference(ref, ref->identifier());
    ASSERT_TRUE(d.second->loadPropertyListRepresentation(plist, &in, true));
    EXPECT_EQ(d.second->sheetTitle(), "Details");  // merging keeps the canvas's own settings
    // The three combined layers of the first canvas, its shared one included.
    EXPECT_EQ(d.second->combinedLayers().size(), layersBefore + 3);
    // The master's graphics are not part of graphics(), so they add nothing to this count.
    EXPECT_EQ(d.second->graphics().size(), graphicsBefore + d.first->graphics().size());
    std::set<std::string> names;
    for (const auto& l : d.second->layers()) names.insert(l->name());
    EXPECT_EQ(names.size(), d.second->layers().size());
    std::set<long> ids;
    std::size_t total = 0;
    for (const auto& m : d.portfolio->models())
        for (Graphic* g : m->allGraphics()) {
            ids.insert(g->uniqueID());
            ++total;
        }
    // Checked over the whole portfolio, since the originals and the merged copies live on
    // different canvases.
    EXPECT_EQ(ids.size(), total);
    // The shared layer came along as another appearance of the same master.
    EXPECT_EQ(d.second->sharedLayers().size(), 2u);
    // A dictionary that is no canvas is refused.
    EXPECT_FALSE(d.second->loadPropertyListRepresentation(fnd::Value("nope"), &in, true));
}

TEST(ZDModel, MultiGraphicManipulationIsOneStepReportedOnce) {
    RichDocument d = buildRichDocument();
    fnd::UndoManager um;
    // With grouping by event off, groups are the ones opened explicitly, so the depth checked
    // below reflects the step itself.
    um.setGroupsByEvent(false);
    auto graphics = d.first->graphics();
    std::vector<draw::Rect> before;
    for (const auto& g : graphics) before.push_back(g->frame());
    Counter c({GraphicsDidChangeNotification});
    undoStep(um, [&] {
        // The undo manager is used twice, by the moves inside the callback and by the manipulation
        // around them; both have to end up in the same step.
        d.first->performMultiGraphicManipulationOnBaseGraphics(graphics, [&](Graphic& g) { g.moveBy(10, 20, &um); }, &um);
    });
    EXPECT_EQ(c[GraphicsDidChangeNotification], 1);
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    // The frames were recorded in the order of the copied list, so the same index refers to the
    // same graphic.
    for (std::size_t i = 0; i < graphics.size(); ++i) EXPECT_EQ(graphics[i]->frame(), before[i]);
}

// The canvas keeps the union of its graphics' drawing bounds and frames
// between changes; after each kind of change the kept figures are those
// measured afresh.
TEST(ZDModel, KeptDrawingBoundsFollowEveryKindOfChange) {
    ZDPortfolio p;
    auto m = p.addModelAtIndex(0, nullptr);
    m->setPageSize({100, 100}, nullptr);
    m->setHorizontalPages(1, 1, nullptr);
    // Growth is allowed on all four sides, so that the paged rectangle has to follow a change at
    // any edge.
    m->setAutosizingBehavior(ZDAutosizeRight | ZDAutosizeDown | ZDAutosizeLeft | ZDAutosizeUp, nullptr);
    fnd::UndoManager undo;
    ZDLayer* layer = m->layers()[0].get();
    auto box = shape("Rectangle", {10, 10, 40, 30}, "Box");
    // Text may run outside the shape, which lets a change of text alone enlarge the drawing
    // bounds.
    box->setTextFlow(TextPositionStyle::FlowOverflow, nullptr);
    auto far = shape("Circle", {300, 250, 50, 50});
    auto line = LineGraphic::lineWithPoints({{50, 25}, {300, 275}});
    auto a = shape("Rectangle", {-40, 120, 20, 20});
    auto b = shape("Rectangle", {0, 120, 20, 20});
    auto group = Group::groupWithGraphics({a, b});
    layer->addGraphics({box, far, line, group}, nullptr);
    // Joins the line to both shapes, so that moving or resizing one of them can alter the line's
    // bounds too.
    line->setTail(box.get(), nullptr);
    line->setHead(far.get(), nullptr);

    // The cases run in order on one canvas and depend on it: the undo takes back the move before
    // it, and the frontmost graphic removed as the farthest is the one added just before.
    const struct {
        const char* change;
        std::function<void()> apply;
    } cases[] = {
        {"a move", [&] { far->setBounds({420, 380, 50, 50}, &undo); }},
        {"its undo", [&] { undo.undo(); }},
        {"a text overflowing its shape", [&] {
             // The frame stays the same; just the overflowing text reaches farther.
             box->setTextContents("a much longer text than the box can hold, on many lines of its own", nullptr);
         }},
        {"a resize", [&] { box->setBounds({10, 10, 40, 430}, nullptr); }},
        {"a rotation", [&] { box->setRotation(30, nullptr); }},
        {"a wider stroke", [&] { far->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(40), nullptr); }},
        {"a shadow", [&] {
             far->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowVector({120, 0})->styleWithFuzziness(9), nullptr);
         }},
        {"a line's wide stroke", [&] { line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(300), nullptr); }},
        {"a group member moved", [&] { a->setBounds({-140, 520, 20, 20}, nullptr); }},
        {"changes with notices held", [&] {
             // No notices go out here, so the kept bounds must be dropped by the change itself and
             // not by someone listening for it.
             p.disallowNotifications();
             b->setBounds({600, -90, 30, 30}, nullptr);
             p.allowNotifications();
         }},
        {"a graphic added", [&] { layer->addGraphic(shape("Rectangle", {-500, -400, 10, 10}), nullptr); }},
        {"the farthest removed", [&] { layer->removeGraphics({m->graphics().front().get()}, nullptr); }},
        {"a layer added in front", [&] {
             m->addLayerAtCombinedIndex(0, nullptr)->addGraphic(shape("Circle", {900, 10, 20, 20}), nullptr);
         }},
        {"everything removed", [&] {
             for (const auto& l : m->layers()) {
                 // Collected first and removed afterwards, because removal changes the list being
                 // walked.
                 std::vector<Graphic*> all;
                 for (const auto& g : l->graphics()) all.push_back(g.get());
                 l->removeGraphics(all, nullptr);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Asked before the change, so that a kept answer is there to go stale.
        m->drawingRectWithPageSize({100, 100}, true);
        // Serves two ends: it fills the kept answer before the change and gives the value that
        // must differ afterwards.
        const draw::Rect before = m->integralDrawingBoundsOfGraphics();
        c.apply();
        const draw::Rect kept = m->integralDrawingBoundsOfGraphics();
        // The static function measures from the list of graphics it is given, which makes it the
        // reference for the kept figure.
        EXPECT_EQ(kept, ZDModel::integralDrawingBoundsForGraphics(m->graphics()));
        // Both paged and plain rectangles are asked for before the kept figures are dropped; asked
        // afterwards, they would be compared with themselves.
        const draw::Rect keptPaged = m->drawingRectWithPageSize({100, 100}, true);
        const draw::Rect keptPlain = m->drawingRectWithPageSize({100, 100}, false);
        m->invalidateSpatialIndex();  // drops what is kept: measured afresh below
        EXPECT_EQ(keptPaged, m->drawingRectWithPageSize({100, 100}, true));
        EXPECT_EQ(keptPlain, m->drawingRectWithPageSize({100, 100}, false));
        // A change that left the edge where it was would let a stale answer pass. The first move,
        // for example, takes the circle's right edge from 350 to 470.
        EXPECT_NE(before, kept) << "the change should move the drawing's edge";
    }
}
