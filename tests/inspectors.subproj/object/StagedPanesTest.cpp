// A group's panes read in stages, one a turn, end showing what the same
// inspection at once shows: every control of every pane, over selections of
// shapes alike and differing, lines, groups and a mix; a stage waits while
// input events are queued, and an inspection or update at once meanwhile
// reads the waiting panes with it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DravelShapes/Group.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

namespace {

using stylepanetest::Graphics;

const char* const PaneClasses[] = {"ZDIFill", "ZDIStroke", "ZDIShadow", "ZDIImagePlacement", "ZDICorner", "ZDIShape", "ZDILine"};

class StagedPanesTest : public stylepanetest::StylePaneTest {
protected:
    void SetUp() override {
        StylePaneTest::SetUp();
        registerGeometryInspectorPanes();
        registerTypeInspectorPanes();
    }
    void TearDown() override {
        atOnce_.reset();
        staged_.reset();
        StylePaneTest::TearDown();
    }
    std::unique_ptr<ZDContainingInspector> makeGroup() {
        std::vector<fnd::Value> panes;
        for (const char* c : PaneClasses)
            panes.push_back(fnd::dict({{"class", c}, {"identifier", std::string("com.zorvworks.ZorvDravel.Test") + c}}));
        auto g = ZDContainingInspector::fromDictionary(
            panetest::groupDictionary("com.zorvworks.ZorvDravel.inspectorGroup.object", panes));
        for (const auto& p : g->inspectors()) p->view();
        return g;
    }
    static std::string shown(ZDContainingInspector& g) {
        std::ostringstream out;
        for (const auto& p : g.inspectors()) stylepanetest::describeViews(p->view(), out);
        return out.str();
    }
    static std::vector<int> updates(const ZDContainingInspector& g) {
        std::vector<int> n;
        for (const auto& p : g.inspectors()) n.push_back(dynamic_cast<ZDDisclosableInspector&>(*p).updateCount());
        return n;
    }
    // Turns of the run loop alone (no event dispatched).
    static void turns(int n) {
        for (int i = 0; i < n; ++i) fnd::RunLoop::main().processPending();
    }
    std::shared_ptr<ShapedGraphic> shapeWith(const std::function<void(const std::shared_ptr<ShapedGraphic>&)>& f) {
        auto s = shape();
        f(s);
        return s;
    }
    std::unique_ptr<ZDContainingInspector> atOnce_, staged_;
};

TEST_F(StagedPanesTest, EveryPaneEndsShowingWhatTheInspectionAtOnceShows) {
    const auto red = draw::Color::redColor(), blue = draw::Color::blueColor();
    auto redFill = [&] { return shapeWith([&](const auto& s) { setFill(s, [&](const auto& f) { return f.styleWithColor(red); }); }); };
    auto gradient = [&](double angle) {
        return shapeWith([&](const auto& s) {
            setFill(s, [&](const auto& f) { return f.styleWithFillType(2)->styleWithGradientAngle(angle)->styleWithGradientColor(blue); });
        });
    };
    auto stroked = [&](double width, int pattern) {
        return shapeWith([&](const auto& s) {
            setStroke(s, [&](const auto& st) { return st.styleWithLineWidth(width)->styleWithLinePattern(pattern); });
        });
    };
    auto shadowed = [&](draw::Point offset) {
        return shapeWith([&](const auto& s) {
            setShadow(s, [&](const auto& sh) { return sh.styleWithDraws(true)->styleWithShadowVector(offset); });
        });
    };
    auto rounded = [&](double r) {
        return shapeWith([&](const auto& s) { setStroke(s, [&](const auto& st) { return st.styleWithCornerRadius(r); }); });
    };
    auto grouped = [&](Graphics members) {
        for (const auto& m : members) layer->takeOutGraphic(*m, nullptr);
        auto g = Group::groupWithGraphics(members);
        layer->addGraphic(g, nullptr);
        return std::shared_ptr<Graphic>(g);
    };
    struct Case {
        const char* what;
        Graphics graphics;
    };
    const Case cases[] = {
        {"one shape", {shape()}},
        {"shapes alike", {redFill(), redFill(), redFill()}},
        {"fills that differ last", {redFill(), redFill(), gradient(0)}},
        {"strokes of two widths and patterns", {stroked(1, 0), stroked(3, 2), stroked(1, 0)}},
        {"shadows apart", {shadowed({3, -3}), shadowed({5, -3})}},
        {"corners of two radii", {rounded(4), rounded(9)}},
        {"lines", {line(), line()}},
        {"a line among shapes", {redFill(), line(), stroked(2, 1)}},
        {"a group whose members differ, and a shape", {grouped({redFill(), gradient(10)}), shape()}},
        {"a mix of everything", {grouped({stroked(2, 0), line()}), shadowed({1, 1}), line(), rounded(3)}},
    };
    atOnce_ = makeGroup();
    staged_ = makeGroup();
    // Each case follows the one before in the same two groups, as selections
    // follow one another in a window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = std::make_shared<ZDShownObjectSet>(setOf(c.graphics));
        atOnce_->inspectObjects(*set);
        const std::vector<int> before = updates(*staged_);
        staged_->inspectObjectsInStages(set);
        EXPECT_EQ(updates(*staged_), before) << "no pane read in the call";
        EXPECT_EQ(staged_->selectedGraphics(), atOnce_->selectedGraphics()) << "the lists sorted at once";
        ASSERT_TRUE(staged_->hasStagedPanes());
        turns(1);
        std::vector<int> after = updates(*staged_);
        int read = 0;
        for (std::size_t i = 0; i < after.size(); ++i) read += after[i] - before[i];
        EXPECT_EQ(read, 1) << "one pane a turn";
        turns(int(std::size(PaneClasses)));
        EXPECT_FALSE(staged_->hasStagedPanes());
        EXPECT_EQ(shown(*staged_), shown(*atOnce_));
    }
}

TEST_F(StagedPanesTest, AStageWaitsForQueuedEventsAndAnUpdateAtOnceReadsTheWaitingPanes) {
    auto a = shape(), b = shape();
    setFill(a, [](const auto& f) { return f.styleWithColor(draw::Color::redColor()); });
    atOnce_ = makeGroup();
    staged_ = makeGroup();
    auto set = std::make_shared<ZDShownObjectSet>(setOf({a, b}));
    staged_->inspectObjectsInStages(set);
    const std::vector<int> before = updates(*staged_);
    // An event waiting for its turn holds every stage back.
    app->postEvent(kit::Event::other(kit::EventType::ApplicationDefined, 0));
    turns(5);
    EXPECT_EQ(updates(*staged_), before);
    EXPECT_TRUE(staged_->hasStagedPanes());
    app->processEvents();
    EXPECT_FALSE(staged_->hasStagedPanes()) << "the event handled, the stages ran";
    EXPECT_NE(updates(*staged_), before);

    struct Case {
        const char* what;
        std::function<void(ZDContainingInspector&)> atOnce;
    } cases[] = {
        {"an update at once", [](ZDContainingInspector& g) { g.setNeedsUpdate(); }},
        {"an update at once for no kind of change", [](ZDContainingInspector& g) { g.setNeedsUpdate(0); }},
        {"an inspection at once", [&](ZDContainingInspector& g) { g.inspectObjects(*set); }},
        {"the waiting panes finished", [](ZDContainingInspector& g) { g.finishStagedPanes(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        staged_->inspectObjectsInStages(std::make_shared<ZDShownObjectSet>(setOf({b})));
        turns(2);
        ASSERT_TRUE(staged_->hasStagedPanes());
        // The graphics change while panes wait (the fill, read already, and
        // the corner, still waiting); the call at once shows it everywhere.
        setFill(a, [](const auto& f) { return f.styleWithColor(draw::Color::blueColor()); });
        setStroke(a, [](const auto& st) { return st.styleWithCornerRadius(7); });
        staged_->inspectObjectsInStages(set);
        turns(3);
        c.atOnce(*staged_);
        EXPECT_FALSE(staged_->hasStagedPanes());
        atOnce_->inspectObjects(*set);
        EXPECT_EQ(shown(*staged_), shown(*atOnce_));
        setFill(a, [](const auto& f) { return f.styleWithColor(draw::Color::redColor()); });
        setStroke(a, [](const auto& st) { return st.styleWithCornerRadius(0); });
        atOnce_->inspectObjects(*set);
        staged_->inspectObjects(*set);
    }

    // An update in stages after a change reads again the panes that show it.
    staged_->inspectObjects(*set);
    setStroke(b, [](const auto& s) { return s.styleWithLineWidth(4); });
    staged_->setNeedsUpdateInStages();
    EXPECT_TRUE(staged_->hasStagedPanes());
    turns(int(std::size(PaneClasses)) + 1);
    EXPECT_FALSE(staged_->hasStagedPanes());
    atOnce_->inspectObjects(*set);
    EXPECT_EQ(shown(*staged_), shown(*atOnce_));
}

// Events that stay queued hold the stages back only so long: past the
// inspection's time to wait, its panes are read one a turn all the same.
TEST_F(StagedPanesTest, QueuedEventsHoldTheStagesBackForALimitedTime) {
    staged_ = makeGroup();
    atOnce_ = makeGroup();
    auto a = shape(), b = shape();
    setStroke(a, [](const auto& st) { return st.styleWithLineWidth(3); });
    auto set = std::make_shared<ZDShownObjectSet>(setOf({a, b}));
    atOnce_->inspectObjects(*set);
    const double limit = ZDContainingInspector::MaxStagesWaitSeconds;
    staged_->inspectObjectsInStages(set);
    const std::vector<int> before = updates(*staged_);
    // Never handled here: the turns alone dispatch no event.
    app->postEvent(kit::Event::other(kit::EventType::ApplicationDefined, 0));
    struct Step {
        double advance;  // of the clock, in the limit's parts, before the turns
        bool read;       // a pane read in them
    } steps[] = {{0, false}, {0.5, false}, {0.45, false}, {0.1, true}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.advance);
        clock->advance(st.advance * limit);
        const std::vector<int> was = updates(*staged_);
        turns(3);
        EXPECT_EQ(updates(*staged_) != was, st.read);
    }
    EXPECT_EQ(updates(*staged_) == before, false);
    turns(int(std::size(PaneClasses)));
    EXPECT_FALSE(staged_->hasStagedPanes()) << "one pane a turn, the event still queued";
    EXPECT_EQ(shown(*staged_), shown(*atOnce_));
    app->processEvents();
}

// Emptied until inspected, a group shows in every pane what it shows once
// the selection before is deselected, and an update at once leaves it so;
// the inspection in stages that follows ends as the inspection at once.
TEST_F(StagedPanesTest, AGroupEmptiedUntilInspectedShowsNoGraphicOfTheSelectionBefore) {
    auto a = shape(), b = shape();
    setStroke(a, [](const auto& st) { return st.styleWithLineWidth(2); });
    setFill(b, [](const auto& f) { return f.styleWithColor(draw::Color::redColor()); });
    auto two = std::make_shared<ZDShownObjectSet>(setOf({a, b}));
    const ZDShownObjectSet none = setOf({});
    atOnce_ = makeGroup();
    staged_ = makeGroup();
    struct Case {
        const char* what;
        Graphics before;
    } cases[] = {{"one shape", {a}}, {"two shapes", {a, b}}, {"a line", {line()}}, {"nothing", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        atOnce_->inspectObjects(setOf(c.before));
        atOnce_->inspectObjects(none);
        staged_->inspectObjects(setOf(c.before));
        staged_->emptyGraphicsUntilInspected();
        EXPECT_TRUE(staged_->isEmptiedUntilInspected());
        EXPECT_TRUE(staged_->selectedGraphics().empty());
        EXPECT_EQ(shown(*staged_), shown(*atOnce_));
        staged_->setNeedsUpdate();
        EXPECT_EQ(shown(*staged_), shown(*atOnce_)) << "until inspected";
        staged_->inspectObjectsInStages(two);
        EXPECT_FALSE(staged_->isEmptiedUntilInspected());
        turns(int(std::size(PaneClasses)) + 1);
        EXPECT_FALSE(staged_->hasStagedPanes());
        atOnce_->inspectObjects(*two);
        EXPECT_EQ(shown(*staged_), shown(*atOnce_));
    }
}

}  // namespace
