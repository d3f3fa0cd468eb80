/*
 * Checks guides and guide lists by driving them through their public calls and comparing
 * positions, colours, membership and undo state. The fixture tests share one undo manager and one
 * list, and wrap each edit they mean to undo in its own group, so one undo or redo call moves
 * exactly one edit. Edits given a null manager serve as setup that leaves nothing to undo. The
 * remaining tests build their own objects to check property lists, nearest-guide lookup,
 * similarity, measurements and rotation lines.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuideList.h"
#include "foundation/UndoManager.h"

namespace {

struct GuideListFixture : ::testing::Test {
    // Grouping by event is turned off so that groups are opened and closed by step() alone;
    // otherwise separate steps could fall into one group and a single undo would revert several.
    GuideListFixture() { um.setGroupsByEvent(false); }
    // Runs f between the begin and end of one undo group. The edit has to happen inside f, because
    // whatever it registers with um belongs to the group open at that moment.
    template <class F>
    void step(F f) {
        um.beginUndoGrouping();
        f();
        um.endUndoGrouping();
    }
    fnd::UndoManager um;
    std::shared_ptr<ZDGuideList> list = ZDGuideList::create();
    int changes = 0;
};

TEST_F(GuideListFixture, AddRemoveMoveWithUndoAndRedo) {
    list->setChangeHandler([this] { ++changes; });
    auto h = std::make_shared<ZDManualGuide>(100, true);  // added as horizontal: the list sets the flag
    auto v = std::make_shared<ZDManualGuide>(50, false);
    step([&] { list->addHorizontalGuide(h, &um); });
    step([&] { list->addVerticalGuide(v, &um); });
    EXPECT_FALSE(h->isVertical());
    EXPECT_TRUE(v->isVertical());
    step([&] { list->moveGuide(h, 140, &um); });
    step([&] { list->removeHorizontalGuide(h, &um); });
    EXPECT_TRUE(list->horizontalGuides().empty());
    // One change per step: two adds, one move and one removal.
    EXPECT_EQ(changes, 4);

    um.undo();  // remove
    ASSERT_EQ(list->horizontalGuides().size(), 1u);
    EXPECT_EQ(list->horizontalGuides()[0], h);
    EXPECT_EQ(h->position(), 140);
    um.undo();  // move
    EXPECT_EQ(h->position(), 100);
    um.undo();  // add vertical
    EXPECT_TRUE(list->verticalGuides().empty());
    // After three undos only the first add is still applied, with h at 100. These two redos replay
    // the vertical add and then the move, bringing h back to 140; the third redo below replays the
    // removal.
    um.redo();
    um.redo();
    EXPECT_EQ(list->verticalGuides().size(), 1u);
    EXPECT_EQ(h->position(), 140);
    um.redo();
    EXPECT_TRUE(list->horizontalGuides().empty());
}

TEST_F(GuideListFixture, RemovedGuideComesBackInItsPlace) {
    std::vector<std::shared_ptr<ZDManualGuide>> guides;
    for (double p : {10.0, 20.0, 30.0}) {
        guides.push_back(std::make_shared<ZDManualGuide>(p, false));
        list->addHorizontalGuide(guides.back(), nullptr);
    }
    // The middle guide is removed so that position matters: an undo that appended it would give
    // 10, 30, 20. The comparison below is of shared pointers, so the same objects must return, not
    // equal copies.
    step([&] { list->removeHorizontalGuide(guides[1], &um); });
    um.undo();
    EXPECT_EQ(list->horizontalGuides(), guides);
}

TEST_F(GuideListFixture, WithoutUndoManagerNothingIsRecordedAndDuplicatesAreRefused) {
    auto g = std::make_shared<ZDManualGuide>(5, false);
    list->addHorizontalGuide(g, nullptr);
    list->addHorizontalGuide(g, nullptr);
    list->moveGuide(g, 9, nullptr);
    list->removeVerticalGuide(g, nullptr);  // not a vertical guide: nothing
    EXPECT_EQ(list->horizontalGuides().size(), 1u);
    EXPECT_EQ(g->position(), 9);
    EXPECT_FALSE(um.canUndo());
    // NaN is refused as a position, so the guide stays at 9.
    list->moveGuide(g, NAN, nullptr);
    EXPECT_EQ(g->position(), 9);
}

TEST_F(GuideListFixture, ColoursAreUndoable) {
    auto g = std::make_shared<ZDManualGuide>(5, true);
    list->addVerticalGuide(g, nullptr);
    // An empty own colour means the guide falls back to the shared guideColor(). Undo must restore
    // that empty state rather than store the default as the guide's own colour.
    EXPECT_FALSE(g->ownColor());
    EXPECT_EQ(g->effectiveColor(), ZDManualGuide::guideColor());
    step([&] { list->setGuideColor(g, draw::Color::cyanColor(), &um); });
    EXPECT_EQ(g->effectiveColor(), draw::Color::cyanColor());
    um.undo();
    EXPECT_FALSE(g->ownColor());
    um.redo();
    EXPECT_EQ(*g->ownColor(), draw::Color::cyanColor());
}

TEST_F(GuideListFixture, UndoAfterTheListIsGoneDoesNothing) {
    auto g = std::make_shared<ZDManualGuide>(5, true);
    step([&] { list->addVerticalGuide(g, &um); });
    // Drops the fixture's reference while the add is still on the undo stack. The undo must then
    // leave the guide's flag and position alone, yet still use up the action.
    list.reset();
    um.undo();
    EXPECT_TRUE(g->isVertical());
    EXPECT_EQ(g->position(), 5);
    EXPECT_FALSE(um.canUndo());
    EXPECT_EQ(g.use_count(), 1);  // no undo or redo action holds it any more
}

TEST(ManualGuide, PropertyListsAndCopies) {
    auto list = ZDGuideList::create();
    auto a = std::make_shared<ZDManualGuide>(12.5, false);
    auto b = std::make_shared<ZDManualGuide>(40, true);
    b->setGuideColor(draw::Color::yellowColor(), nullptr);
    list->addHorizontalGuide(a, nullptr);
    list->addVerticalGuide(b, nullptr);
    auto back = ZDGuideList::create();
    back->setFromPropertyList(list->propertyListRepresentation());
    ASSERT_EQ(back->horizontalGuides().size(), 1u);
    ASSERT_EQ(back->verticalGuides().size(), 1u);
    EXPECT_EQ(back->horizontalGuides()[0]->position(), 12.5);
    EXPECT_TRUE(back->verticalGuides()[0]->isSimilarToGuide(*b));
    ASSERT_TRUE(back->verticalGuides()[0]->ownColor());
    // The colour has been through a property list, so it is compared by similarity rather than
    // exact equality.
    EXPECT_TRUE(back->verticalGuides()[0]->ownColor()->isSimilarTo(draw::Color::yellowColor()));

    auto copy = b->copy();
    EXPECT_NE(copy, b);
    EXPECT_TRUE(copy->isSimilarToGuide(*b));
    EXPECT_EQ(copy->ownColor(), b->ownColor());

    // Three refusals: a value that is not a dictionary, a dictionary with no position, and a
    // position that is not a number.
    EXPECT_FALSE(ZDManualGuide::fromPropertyListRepresentation(fnd::Value("guide")));
    EXPECT_FALSE(ZDManualGuide::fromPropertyListRepresentation(fnd::dict({{"Vertical", true}})));
    EXPECT_FALSE(ZDManualGuide::fromPropertyListRepresentation(fnd::dict({{"Position", NAN}})));
}

TEST(PositionGuide, NearestGuideInArray) {
    std::vector<std::shared_ptr<ZDManualGuide>> guides = {std::make_shared<ZDManualGuide>(10, false),
                                                          std::make_shared<ZDManualGuide>(50, false),
                                                          std::make_shared<ZDManualGuide>(30, false)};
    // The distances from 38 are 28, 12 and 8, so the guide at 30 wins although it is last in the
    // unsorted array.
    EXPECT_EQ(ZDPositionGuide::nearestGuideInArray(guides, 38), guides[2]);
    EXPECT_EQ(ZDPositionGuide::nearestGuideInArray(guides, -100), guides[0]);
    EXPECT_EQ(ZDPositionGuide::nearestGuideInArray(std::vector<std::shared_ptr<ZDManualGuide>>{}, 3), nullptr);
}

TEST(GuideList, GuideNearPositionWithCanvasEdges) {
    auto list = ZDGuideList::create();
    list->addVerticalGuide(std::make_shared<ZDManualGuide>(100, true), nullptr);
    auto g = list->verticalGuideNearPosition(102.5, std::nullopt, 4);
    ASSERT_TRUE(g);
    // The delta runs from the queried position to the guide: 100 - 102.5 = -2.5, within the
    // tolerance of 4. At 105 the distance is 5, so nothing is found.
    EXPECT_EQ(g->delta().x, -2.5);
    EXPECT_FALSE(list->verticalGuideNearPosition(105, std::nullopt, 4));
    const draw::Rect canvas{0, 0, 612, 792};
    EXPECT_FALSE(list->verticalGuideNearPosition(305, std::nullopt, 4, canvas));
    // With the flags on, the canvas itself offers positions: its middle, 612 / 2 = 306, is 1 away
    // from 305. The call above passes the same canvas without flags and finds nothing.
    auto mid = list->verticalGuideNearPosition(305, std::nullopt, 4, canvas, true, true, true);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->position(), 306);
    // The last flag alone is enough for the far edge: 792 - 790 gives a delta of 2.
    auto bottom = list->horizontalGuideNearPosition(790, std::nullopt, 4, canvas, false, false, true);
    ASSERT_TRUE(bottom);
    EXPECT_EQ(bottom->delta().y, 2);
}

TEST(Guides, SimilarityAndMeasurements) {
    auto a = std::make_shared<ZDPositionGuide>();
    a->setIsVertical(true);
    a->setPosition(10);
    auto b = std::make_shared<ZDPositionGuide>();
    b->setIsVertical(true);
    b->setPosition(10.2);
    EXPECT_TRUE(ZDGuide::isSimilarToGuides({a}, {b}));
    b->setIsVertical(false);
    EXPECT_FALSE(ZDGuide::isSimilarToGuides({a}, {b}));
    // Arrays of different lengths are not similar, even when their guides are the same object.
    EXPECT_FALSE(ZDGuide::isSimilarToGuides({a}, {a, a}));

    // The first rectangle ends at x = 10 and the second starts at x = 30, a gap of 20. They share
    // y from 5 to 10, which puts the line at 7.5.
    ZDMeasurementGuide m({{nullptr, {0, 0, 10, 10}}}, {nullptr, {30, 5, 10, 10}});
    auto ms = m.measurements();
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].distance, 20);
    EXPECT_TRUE(ms[0].horizontal);
    EXPECT_EQ(ms[0].line.from.y, 7.5);  // the middle of the overlap

    ZDRotationGuide r(nullptr, {0, 0, 20, 20});
    EXPECT_FALSE(r.hasAdditionalGraphics());
    // The pointer serves only as an identity and points to no real object, so the guide must not
    // dereference it here.
    r.addGraphic(reinterpret_cast<const void*>(1), {100, 100, 20, 20});
    EXPECT_TRUE(r.hasAdditionalGraphics());
    EXPECT_EQ(r.lines({}).size(), 2u);
    r.removeAdditionalGraphics();
    EXPECT_FALSE(r.hasAdditionalGraphics());
}

}  // namespace
