// The Delete and forward delete keys on the real event loop and clock: a
// point of a line selected by a real click is deleted alone, as Edit ▸
// Delete does; with no point selected the key deletes the line. An alarm
// bounds a run that stalls.
#include <unistd.h>

#include "CanvasCommandsTestSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

using namespace helperstest;

namespace {

class DeleteKeyRealLoop : public CanvasCommandsTest {
protected:
    void SetUp() override {
        CanvasCommandsTest::SetUp();
        // The lines reach y 420: the canvas fills the 800 x 600 test screen.
        window()->setContentSize({800, 600});
        window()->setFrameOrigin({0, 0});
        scroll->setFrameSize({800, 600});
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
    }
    void TearDown() override {
        ::alarm(0);
        CanvasCommandsTest::TearDown();
    }
    std::shared_ptr<LineGraphic> line(std::vector<draw::Point> points) {
        auto l = LineGraphic::lineWithPoints(std::move(points));
        canvas->addGraphic(l, nullptr);
        return l;
    }
    void click(draw::Point onCanvas) {
        const draw::Point p = gv->convertPointToView(onCanvas, nullptr);
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, window()));
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, window()));
    }
    void postKey(const std::string& s) {
        for (auto type : {kit::EventType::KeyDown, kit::EventType::KeyUp})
            app->postEvent(kit::Event::key(type, s, s, 0, 0, false, window()));
    }
    // The key held down: the window system's repeats, then the release.
    void postRepeats(const std::string& s, int count) {
        for (int i = 0; i < count; ++i)
            app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, 0, 0, true, window()));
        app->postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, 0, 0, false, window()));
    }
    std::vector<ZDKnobRef> knobs() { return selection()->selectedKnobs(); }
    std::string lastStep() { return um->canUndo() ? um->undoActionName() : ""; }
};

TEST_F(DeleteKeyRealLoop, TheKeysDeleteTheSelectedPointAloneAndWithoutOneTheLine) {
    // The real loop runs once a process: its end is the program's end.
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    openCanvas();
    // Two lines of four points (the second point well apart from the rest)
    // and a third one between them.
    const std::vector<draw::Point> first{{100, 100}, {160, 220}, {220, 100}, {280, 220}};
    const std::vector<draw::Point> second{{100, 300}, {160, 420}, {220, 300}, {280, 420}};
    auto a = line(first), b = line(second), c = line({{100, 250}, {190, 280}, {280, 250}});
    window()->makeKeyAndOrderFront(nullptr);
    window()->makeFirstResponder(gv);
    window()->display();
    settle();
    const std::string backspace = "\x7f";
    const std::string forwardDelete = kit::utf8FromCodePoint(kit::FunctionKey::Delete);
    auto midway = [](draw::Point p, draw::Point q) { return draw::Point{(p.x + q.x) / 2, (p.y + q.y) / 2}; };
    std::vector<ZDKnobRef> knobsAtFirstKey, knobsAtSecondKey, knobsAtLastKey;
    std::vector<Graphic*> selectedAtLastKey;
    std::string stepAfterFirst, stepAfterSecond;
    std::size_t pointsAfterFirst = 0, pointsAfterSecond = 0;
    bool firstKeptAfterFirst = false, secondKeptAfterSecond = false;
    testsupport::runRealLoopSteps(app, {
        [&] { click(midway(first[2], first[3])); },
        [&] { click(first[1]); },
        [&] {
            knobsAtFirstKey = knobs();
            postKey(backspace);
        },
        // Held, the key repeats: the point is gone, the line stays.
        [&] { postRepeats(backspace, 3); },
        [&] {
            firstKeptAfterFirst = a->model() == canvas;
            pointsAfterFirst = a->pointCount();
            stepAfterFirst = lastStep();
            click(midway(second[2], second[3]));
        },
        [&] { click(second[1]); },
        [&] {
            knobsAtSecondKey = knobs();
            postKey(forwardDelete);
        },
        [&] {
            secondKeptAfterSecond = b->model() == canvas;
            pointsAfterSecond = b->pointCount();
            stepAfterSecond = lastStep();
            click(midway({100, 250}, {190, 280}));
        },
        [&] {
            for (const auto& g : selection()->selectedGraphics()) selectedAtLastKey.push_back(g.get());
            knobsAtLastKey = knobs();
            postKey(backspace);
        },
    });
    ASSERT_TRUE(app->hasTerminated());
    const std::vector<ZDKnobRef> secondPoint{{2, ZDKnob::PointKnob}};
    // The real click selected the line's second point.
    EXPECT_EQ(knobsAtFirstKey, secondPoint);
    EXPECT_EQ(knobsAtSecondKey, secondPoint);
    // Delete took that point alone, as one "Delete Point" step, and its
    // repeats took nothing more.
    EXPECT_TRUE(firstKeptAfterFirst);
    EXPECT_EQ(pointsAfterFirst, 3u);
    EXPECT_EQ(stepAfterFirst, "Delete Point");
    EXPECT_EQ(a->pointAtIndex(1), first[2]);
    // So did forward delete.
    EXPECT_TRUE(secondKeptAfterSecond);
    EXPECT_EQ(pointsAfterSecond, 3u);
    EXPECT_EQ(stepAfterSecond, "Delete Point");
    // With no point selected the key deletes the line.
    EXPECT_EQ(selectedAtLastKey, std::vector<Graphic*>{c.get()});
    EXPECT_TRUE(knobsAtLastKey.empty());
    EXPECT_EQ(c->model(), nullptr);
    EXPECT_EQ(lastStep(), "Delete");
    EXPECT_EQ(a->model(), canvas);
    EXPECT_EQ(b->model(), canvas);
    um->undo();
    EXPECT_EQ(c->model(), canvas);
    um->undo();
    EXPECT_EQ(b->pointCount(), 4u);
}

}  // namespace
