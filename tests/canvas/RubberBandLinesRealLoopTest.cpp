// The selection tool's rubber band over straight lines, on the real event
// loop and clock: a horizontal or vertical line has a frame of no height or
// no width, and the band still meets it, or with Alt encloses it, as it does
// a diagonal line and the shapes. An alarm bounds a run that stalls.
#include <unistd.h>

#include <set>

#include "support/CanvasHost.h"

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "support/RealLoopSteps.h"

using namespace canvashost;

namespace {

class RubberBandLinesRealLoop : public WindowAreaCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaCanvasHostTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        WindowAreaCanvasHostTest::TearDown();
    }
    std::shared_ptr<Graphic> addLine(draw::Point from, draw::Point to) {
        auto line = LineGraphic::lineWithPoints({from, to});
        canvas->addGraphic(line, nullptr);
        return line;
    }
};

TEST_F(RubberBandLinesRealLoop, TheBandMeetsOrWithAltEnclosesHorizontalVerticalAndDiagonalLines) {
    // Four shapes joined by a vertical, a horizontal and a diagonal line.
    auto a = addBox(canvas, 100, 100);  // 100...150 x 100...140
    auto b = addBox(canvas, 100, 200);
    auto c = addBox(canvas, 250, 200);
    auto d = addBox(canvas, 250, 300);
    auto vertical = addLine({125, 140}, {125, 200});
    auto horizontal = addLine({150, 220}, {250, 220});
    auto diagonal = addLine({150, 240}, {250, 300});
    ASSERT_EQ(vertical->frame().width(), 0);
    ASSERT_EQ(horizontal->frame().height(), 0);
    using Set = std::set<Graphic*>;
    struct Case {
        const char* what;
        draw::Point from, to;
        unsigned flags;
        Set expected;
    };
    const Set all{a.get(), b.get(), c.get(), d.get(), vertical.get(), horizontal.get(), diagonal.get()};
    const std::vector<Case> cases = {
        {"around everything", {80, 80}, {320, 360}, 0, all},
        {"around everything, with Alt", {80, 80}, {320, 360}, kit::EventModifierFlags::Option, all},
        // Up to below the horizontal line and left of the right-hand shapes.
        {"over the left half", {80, 80}, {200, 230}, 0, {a.get(), b.get(), vertical.get(), horizontal.get()}},
        {"over the left half, with Alt", {80, 80}, {200, 230}, kit::EventModifierFlags::Option, {a.get(), vertical.get()}},
        // Across the middle of each line and nothing else.
        {"across the vertical line", {115, 160}, {135, 180}, 0, {vertical.get()}},
        {"across the horizontal line", {190, 210}, {210, 230}, 0, {horizontal.get()}},
    };
    std::vector<Set> seen(cases.size());
    std::vector<testsupport::RealLoopSteps::Step> steps;
    for (std::size_t i = 0; i <= cases.size(); ++i)
        steps.push_back([&, i] {
            if (i > 0)
                for (const auto& g : sel->selectedGraphics()) seen[i - 1].insert(g.get());
            if (i == cases.size()) return;
            sel->clearSelection();
            const Case& k = cases[i];
            const draw::Point mid{(k.from.x + k.to.x) / 2, (k.from.y + k.to.y) / 2};
            post(kit::EventType::LeftMouseDown, k.from, k.flags);
            post(kit::EventType::LeftMouseDragged, mid, k.flags);
            post(kit::EventType::LeftMouseDragged, k.to, k.flags);
            post(kit::EventType::LeftMouseUp, k.to, k.flags);
        });
    testsupport::runRealLoopSteps(app, std::move(steps));
    ASSERT_TRUE(app->hasTerminated());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(seen[i].size(), cases[i].expected.size());
        EXPECT_TRUE(seen[i] == cases[i].expected);
    }
    EXPECT_TRUE(gv->rubberbandRect().isEmpty());
}

// The band's periodic events (it autoscrolls with them) come while the
// pointer rests: they carry the keys still held, so an Alt band that rests
// keeps taking only what it encloses.
TEST_F(RubberBandLinesRealLoop, AnAltBandThatRestsStillTakesOnlyWhatItEncloses) {
    addBox(canvas, 100, 100);
    addBox(canvas, 100, 200);
    addLine({125, 140}, {125, 200});
    addLine({150, 220}, {250, 220});
    const unsigned alt = kit::EventModifierFlags::Option;
    // Across both lines and the lower left shape, around none of them.
    const draw::Point from{115, 160}, to{200, 230};
    std::set<Graphic*> resting, released;
    bool rested = false;
    double draggedAt = 0;
    auto& loop = fnd::RunLoop::main();
    using Steps = testsupport::RealLoopSteps;
    // The steps run inside the band's own loop too.
    const bool ran = testsupport::runRealLoopSteps(app, {
        [&] {
            post(kit::EventType::FlagsChanged, from, alt);
            post(kit::EventType::LeftMouseDown, from, alt);
            post(kit::EventType::LeftMouseDragged, {160, 200}, alt);
            post(kit::EventType::LeftMouseDragged, to, alt);
            draggedAt = loop.now();
        },
        // Well past the band's first periodic events, still inside its loop.
        Steps::until([&] { return !gv->rubberbandRect().isEmpty() && loop.now() - draggedAt >= 0.45; },
                     "the band drawn and resting", [&] {
            rested = true;
            for (const auto& g : sel->selectedGraphics()) resting.insert(g.get());
            post(kit::EventType::LeftMouseUp, to, alt);
            post(kit::EventType::FlagsChanged, to, 0);
        }),
        Steps::until([&] { return gv->rubberbandRect().isEmpty(); }, "the release ended the band", [&] {
            for (const auto& g : sel->selectedGraphics()) released.insert(g.get());
        }),
    }, 0.05, {std::string(fnd::CommonModes)});
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_TRUE(rested);
    EXPECT_TRUE(resting.empty()) << resting.size() << " graphics taken while the pointer rested";
    EXPECT_TRUE(released.empty()) << released.size() << " graphics selected after the release";
    EXPECT_TRUE(gv->rubberbandRect().isEmpty());
}

}  // namespace
