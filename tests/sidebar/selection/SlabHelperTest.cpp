// The Selection view's bins: a big update sorts graphics into runs of
// shapes, lines and others; little updates split, move, drop and merge bins
// and recount the selection; clear cancels a big update under way.
#include <gtest/gtest.h>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "draw/Color.h"
#include "sidebar/selection/ZDSelectionSlabHelper.h"

namespace {

using GraphicList = std::vector<std::shared_ptr<Graphic>>;

// Records what the helper reports: little updates arrive with bin lists, big ones as a plain
// reload. The added and removed lists are overwritten by each update, so they describe the latest
// call and not a running total.
class RecordingDelegate : public ZDSelectionSlabHelperDelegate {
public:
    void selectedBinsUpdate(const ZDSelectionBinList&, const ZDSelectionBinList&, const ZDSelectionBinList& a,
                            const ZDSelectionBinList& r) override {
        ++updates;
        added = a;
        removed = r;
    }
    void selectedBinsReload() override { ++reloads; }
    int updates = 0, reloads = 0;
    ZDSelectionBinList added, removed;
};

// Puts a helper beside a one-canvas portfolio with nothing connecting the two. A test therefore
// changes the canvas, reports the change itself through graphicsChange or graphicsAdded, and then
// calls little() to have the bins brought up to date. big() starts over from the list it is given.
class SlabHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = portfolio.addModelAtIndex(0, nullptr);
        helper.setSlabHelperDelegate(&delegate);
        // The lambda reads the field when called, so a new value of filter counts from the next
        // update on.
        helper.setFilterProvider([this] { return filter; });
        selection = std::make_shared<ZDSelection>(canvas.get());
    }
    std::shared_ptr<Graphic> box(double x, const draw::Color& fill = draw::Color::whiteColor()) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, 10, 40, 30});
        canvas->addGraphic(g, nullptr);
        restyle(g, fill);
        return g;
    }
    // Styles are immutable and shared, so a changed copy is set on the graphic in place of the old
    // one. A graphic without a fill starts from a default style.
    void restyle(const std::shared_ptr<Graphic>& g, const draw::Color& fill) {
        auto f = g->fillStyle() ? g->fillStyle() : std::make_shared<const FillStyleElement>();
        g->setFillStyle(f->styleWithColor(fill)->styleWithDraws(true), nullptr);
    }
    std::shared_ptr<Graphic> line() {
        auto l = std::make_shared<LineGraphic>();
        l->setPoints({{0, 0}, {50, 50}}, nullptr);
        canvas->addGraphic(l, nullptr);
        return l;
    }
    // Bin sizes in bin order, so {2, 1} checks both the grouping and the sequence of the bins.
    std::vector<std::size_t> sizes() const {
        std::vector<std::size_t> out;
        for (auto& b : helper.selectionBins()) out.push_back(b->count());
        return out;
    }
    void big(const GraphicList& graphics) { helper.bigUpdate(graphics, {selection}); }
    void little() { helper.littleUpdate({selection}); }

    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> canvas;
    std::shared_ptr<ZDSelection> selection;
    ZDSelectionSlabHelper helper;
    RecordingDelegate delegate;
    // Fill is compared, so boxes of different colors land in different bins; Shape is not in the
    // mask, so the outline alone does not separate them.
    long filter = ZDSelectionFilter::Fill | ZDSelectionFilter::Stroke;
};

TEST_F(SlabHelperTest, BigUpdateMakesRunsOfShapesLinesAndOthersInFirstSeenOrder) {
    auto l = line();
    auto a = box(0), b = box(60);
    auto inner1 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 100, 10, 10});
    auto inner2 = ShapedGraphic::graphicWithShapeName("Circle", {20, 100, 10, 10});
    auto g = Group::groupWithGraphics({inner1, inner2});
    canvas->addGraphic(g, nullptr);
    // The line goes in first yet its bin comes second, because shapes are placed before lines and
    // lines before the rest. The two white boxes share one bin, which gives {2, 1, 1}, and the
    // group is binned as a single graphic without its inner shapes.
    big({l, a, b, g});
    ASSERT_EQ(sizes(), (std::vector<std::size_t>{2, 1, 1}));
    // These numbers count bins, not graphics: two like boxes make one unique shape.
    EXPECT_EQ(helper.uniqueShapes(), 1u);
    EXPECT_EQ(helper.uniqueLines(), 1u);
    EXPECT_EQ(helper.uniqueGroups(), 1u);
    EXPECT_EQ(helper.selectionBins()[0]->sampleGraphic(), a.get());
    EXPECT_EQ(helper.selectionBins()[1]->sampleGraphic(), l.get());
    EXPECT_EQ(helper.selectionBins()[2]->sampleGraphic(), g.get());
    EXPECT_EQ(delegate.reloads, 1);
}

TEST_F(SlabHelperTest, GraphicsOnHiddenOrLockedLayersGetNoBin) {
    auto a = box(0);
    // A layer of its own for b, so hiding or locking it leaves a binned as before.
    auto hiddenLayer = canvas->addLayerAtCombinedIndex(1, nullptr);
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    hiddenLayer->addGraphic(b, nullptr);
    // Pass 0 hides the layer and leaves it unlocked; pass 1 shows it again and locks it. Each
    // condition is thus tested without the other.
    for (int hidden = 0; hidden < 2; ++hidden) {
        hiddenLayer->setIsVisible(hidden == 1 ? true : false, nullptr);
        hiddenLayer->setIsLocked(hidden == 1, nullptr);
        big({a, b});
        EXPECT_EQ(sizes(), std::vector<std::size_t>{1}) << (hidden ? "locked" : "hidden");
        EXPECT_FALSE(helper.wasBinned(b.get()) && helper.selectionBins()[0]->containsGraphic(b.get()));
    }
}

TEST_F(SlabHelperTest, RestylingOneMemberSplitsItsBinAndRestylingBackMergesNothing) {
    auto a = box(0), b = box(60), c = box(120, draw::Color::redColor());
    big({a, b, c});
    ASSERT_EQ(sizes(), (std::vector<std::size_t>{2, 1}));
    // b turns red: it joins c's bin; a stays where it was.
    restyle(b, draw::Color::redColor());
    // Reporting a binned graphic answers true; the move between bins is checked after little().
    EXPECT_TRUE(helper.graphicsChange({b}));
    little();
    EXPECT_EQ(sizes(), (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(helper.selectionBins()[0]->containsGraphic(a.get()));
    EXPECT_TRUE(helper.selectionBins()[1]->containsGraphic(b.get()));
    // b went from one existing bin to another, {2, 1} to {1, 2}, so no bin appeared or vanished
    // and both lists stay empty.
    EXPECT_TRUE(delegate.added.empty());
    EXPECT_TRUE(delegate.removed.empty());
    // a turns blue: a bin of its own in its place; nothing else moves.
    restyle(a, draw::Color::blueColor());
    // Blue matches neither bin and a is alone in its own, so the sizes stay {1, 2} and the first
    // place is still a's.
    helper.graphicsChange({a});
    little();
    EXPECT_EQ(sizes(), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(helper.selectionBins()[0]->sampleGraphic(), a.get());
}

TEST_F(SlabHelperTest, RestylingAWholeBinLikeAnotherMergesThem) {
    auto a = box(0), b = box(60), c = box(120, draw::Color::redColor()), d = box(180, draw::Color::redColor());
    big({a, b, c, d});
    ASSERT_EQ(sizes(), (std::vector<std::size_t>{2, 2}));
    // Kept to compare identity after the merge: the earlier bin object must survive and take in
    // the members of the later one.
    auto whiteBin = helper.selectionBins()[0];
    restyle(c, draw::Color::whiteColor());
    restyle(d, draw::Color::whiteColor());
    // Both red members are reported before one update, so the red bin empties completely: 2 + 2
    // becomes a single bin of 4 and one bin is reported removed.
    helper.graphicsChange({c, d});
    little();
    EXPECT_EQ(sizes(), std::vector<std::size_t>{4});
    EXPECT_EQ(helper.selectionBins()[0], whiteBin);
    ASSERT_EQ(delegate.removed.size(), 1u);
    EXPECT_EQ(helper.uniqueShapes(), 1u);
}

TEST_F(SlabHelperTest, TheLastMemberGoneDropsTheBinAndTheFollowingBinsMoveUp) {
    auto a = box(0), c = box(120, draw::Color::redColor());
    auto l = line();
    big({a, c, l});
    ASSERT_EQ(sizes(), (std::vector<std::size_t>{1, 1, 1}));
    // Holding the bin keeps it alive after the helper drops it, so the removed entry can be
    // compared with it.
    auto redBin = helper.selectionBins()[1];
    // The canvas lets go of c, but the local pointer still owns it, so it can be reported
    // afterwards.
    canvas->removeGraphics({c.get()}, nullptr);  // c now has no layer
    EXPECT_TRUE(helper.graphicsChange({c}));
    little();
    EXPECT_EQ(sizes(), (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(helper.uniqueShapes(), 1u);
    // The line's bin moved from index 2 to index 1 to close the gap.
    EXPECT_EQ(helper.selectionBins()[1]->sampleGraphic(), l.get());
    ASSERT_EQ(delegate.removed.size(), 1u);
    EXPECT_EQ(delegate.removed[0], redBin);
    // c left the binned graphics: a later report about it alone is ignored.
    EXPECT_FALSE(helper.graphicsChange({c}));
}

TEST_F(SlabHelperTest, AGraphicGroupedOrOnAHiddenLayerLeavesItsBin) {
    auto a = box(0), b = box(60);
    big({a, b});
    // Both boxes sit on this layer, so hiding it empties their shared bin and no bin is left.
    canvas->combinedLayers().front()->setIsVisible(false, nullptr);
    helper.graphicsChange({a, b});
    little();
    EXPECT_TRUE(sizes().empty());
    // Leaving the bin also takes the graphic out of the binned set, so a further report about it
    // has nothing to act on.
    EXPECT_FALSE(helper.graphicsChange({a}));
}

TEST_F(SlabHelperTest, SelectionCountsFollowTheSelectionAfterAnUpdateWithTheFlag) {
    auto a = box(0), b = box(60), c = box(120), d = box(180);
    big({a, b, c, d});
    ASSERT_EQ(sizes(), std::vector<std::size_t>{4});
    // Changing the selection does not reach the helper by itself. The first little update below
    // leaves the count at 0; with the flag set, the next one counts a and c.
    selection->selectGraphics({a, c});
    little();
    EXPECT_EQ(helper.selectionBins()[0]->selectionCount(), 0u) << "no recount without the flag";
    helper.setSelectionChanged(true);
    little();
    EXPECT_EQ(helper.selectionBins()[0]->selectionCount(), 2u);
    // The update that recounts also resets the flag, so it must be set again for each later
    // selection change.
    EXPECT_FALSE(helper.selectionChanged());
}

TEST_F(SlabHelperTest, UnbinnedGraphicsChangeNothing) {
    auto a = box(0);
    big({a});
    // On the canvas but unknown to the helper. A change report does not bring a graphic in; that
    // takes graphicsAdded or a big update.
    auto stranger = box(60);
    EXPECT_FALSE(helper.graphicsChange({stranger}));
    little();
    EXPECT_EQ(sizes(), std::vector<std::size_t>{1});
}

TEST_F(SlabHelperTest, ClearDuringABigUpdatePublishesNothing) {
    auto a = box(0), b = box(60, draw::Color::redColor());
    int calls = 0;
    // Replaces the fixture's provider. The counter limits the clear to the first update, so the
    // second big() runs through and shows that a cancelled update leaves the helper usable.
    helper.setFilterProvider([&] {
        // The filter is read once, before the graphics are placed: clear
        // from inside the update, as a re-entrant call would.
        if (++calls == 1) helper.clear();
        return filter;
    });
    big({a, b});
    EXPECT_TRUE(helper.selectionBins().empty());
    // The cancelled update does not send even a reload for the empty result.
    EXPECT_EQ(delegate.reloads, 0);
    EXPECT_FALSE(helper.updateUnderWay());
    big({a, b});
    EXPECT_EQ(sizes(), (std::vector<std::size_t>{1, 1}));
}

TEST_F(SlabHelperTest, BinsKeepInsertionOrderAndANewSampleIsTheEarliestLeft) {
    auto a = box(0), b = box(60), c = box(120);
    ZDSelectionSlabBin bin;
    // The second argument says whether the graphic is selected: a and c are, b is not, hence a
    // count of 2.
    bin.addGraphic(a, true);
    bin.addGraphic(b, false);
    bin.addGraphic(c, true);
    EXPECT_EQ(bin.sampleGraphic(), a.get());
    EXPECT_EQ(bin.selectionCount(), 2u);
    // Removing the sample passes the role to b, the next in insertion order, and taking out a
    // selected graphic lowers the count from 2 to 1.
    bin.removeGraphic(a.get(), true);
    EXPECT_EQ(bin.sampleGraphic(), b.get());
    EXPECT_EQ(bin.selectionCount(), 1u);
    EXPECT_EQ(bin.graphics(), (GraphicList{b, c}));
    // b was added as unselected but is removed as selected, which already brings the count from 1
    // to 0. Removing c would then go below zero, and the unsigned count has to stop at 0.
    bin.removeGraphic(b.get(), true);
    bin.removeGraphic(c.get(), true);
    EXPECT_EQ(bin.selectionCount(), 0u) << "the count never wraps";
    EXPECT_EQ(bin.sampleGraphic(), nullptr);
}

// The two graphics differ in outline and fill color but not in stroke or shadow. A mask of 0
// compares no aspect and so finds them similar, Fill or Shape alone tells them apart, and Stroke
// with Shadow does not.
TEST(GraphicSimilarity, TheFilterChoosesTheAspectsCompared) {
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 10, 10});
    auto fill = std::make_shared<const FillStyleElement>();
    a->setFillStyle(fill->styleWithColor(draw::Color::redColor()), nullptr);
    b->setFillStyle(fill->styleWithColor(draw::Color::blueColor()), nullptr);
    struct Case {
        long filter;
        bool similar;
    } cases[] = {{0, true},
                 {ZDSelectionFilter::Fill, false},
                 {ZDSelectionFilter::Shape, false},
                 {ZDSelectionFilter::Stroke | ZDSelectionFilter::Shadow, true}};
    for (auto& c : cases) EXPECT_EQ(ZDGraphicIsSimilar(*a, *b, c.filter), c.similar) << c.filter;
    auto l = std::make_shared<LineGraphic>();
    // Even the empty mask, which accepted a rectangle and a circle, keeps a shape and a line
    // apart.
    EXPECT_FALSE(ZDGraphicIsSimilar(*a, *l, 0)) << "kinds never mix";
}

}  // namespace

namespace {

TEST_F(SlabHelperTest, AGraphicNewToTheCanvasIsPlacedByTheNextLittleUpdate) {
    auto a = box(0);
    big({a});
    auto b = box(60), c = box(120, draw::Color::redColor());
    // True because neither graphic is binned yet; they are placed at the next little update. White
    // b then joins a, while red c finds no match and opens a second bin, giving {2, 1}.
    EXPECT_TRUE(helper.graphicsAdded({b, c}));
    EXPECT_FALSE(helper.graphicsAdded({a})) << "already binned";
    little();
    EXPECT_EQ(sizes(), (std::vector<std::size_t>{2, 1}));
    EXPECT_TRUE(helper.wasBinned(b.get()));
    EXPECT_EQ(delegate.added.size(), 1u) << "c made a bin of its own";
}

// One graphic on a master is shown by two canvases, so two selections could speak for it. The
// first showing canvas that has a selection decides, even if its answer is no.
TEST_F(SlabHelperTest, AGraphicOfASharedLayerCountsAsSelectedByTheFirstShowingCanvasWithASelection) {
    auto master = portfolio.addMasterModelWithUndoManager(nullptr);
    ASSERT_NE(master, nullptr);
    auto second = portfolio.addModelAtIndex(1, nullptr);
    canvas->addMasterModel(master, 0, nullptr);
    second->addMasterModel(master, 0, nullptr);
    ASSERT_TRUE(master->isMasterModel());
    auto shared = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    master->addGraphic(shared, nullptr);
    // Only the second showing canvas has a selection, and it selects the graphic.
    auto secondSelection = std::make_shared<ZDSelection>(second.get());
    secondSelection->selectGraphic(shared);
    // The first canvas has no selection in this list, so it is passed over and the second one's
    // answer counts.
    helper.bigUpdate({shared}, {secondSelection});
    EXPECT_TRUE(helper.isGraphicSelected(shared.get()));
    EXPECT_EQ(helper.selectionBins()[0]->selectionCount(), 1u);
    // The first showing canvas has one too, which does not select it: it answers.
    helper.bigUpdate({shared}, {selection, secondSelection});
    EXPECT_FALSE(helper.isGraphicSelected(shared.get()));
}

}  // namespace
