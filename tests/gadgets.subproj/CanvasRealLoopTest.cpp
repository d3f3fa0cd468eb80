// The move loop and the nudge run on the real event loop and clock: the
// program's own run, its steps each waiting for the state the one before
// leads to (testsupport::RealLoopSteps), so a loaded machine takes longer
// and an idle one no longer than needed; a state that never comes fails
// its wait, and a hard bound (an alarm signal) ends a run that stalls.

#include <unistd.h>

#include <functional>

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/StickyMatrix.h"
#include "gadgets.subproj/ZDModeController.h"
#include "support/RealLoopSteps.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;

namespace {

using Steps = testsupport::RealLoopSteps;

// Counts the notifications of one name.
class NotificationCounter {
public:
    explicit NotificationCounter(const char* name) {
        token_ = fnd::NotificationCenter::defaultCenter().addObserver(name, nullptr,
                                                                      [this](const fnd::Notification&) { ++count; });
    }
    int count = 0;

private:
    fnd::ObserverToken token_;
};
const fnd::RunLoopModes commonModes{std::string(fnd::CommonModes)};

class RealLoop : public WindowAreaToolCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaToolCanvasHostTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(60);
    }
    void TearDown() override {
        ::alarm(0);
        WindowAreaToolCanvasHostTest::TearDown();
    }
};

TEST_F(RealLoop, AHeldDragKeepsItsPeriodicEventsUntilTheReleaseAndStopsThem) {
    auto a = addBox(canvas, 20, 20);
    auto& loop = fnd::RunLoop::main();
    const draw::Point from = a->frame().center();
    int periodicAfter = -1;
    double pressedAt = 0, releasedAt = 0;
    const bool ran = testsupport::runRealLoopSteps(
        app,
        {[&] {
             post(kit::EventType::LeftMouseDown, from);
             post(kit::EventType::LeftMouseDragged, {from.x + 30, from.y + 10});
             pressedAt = loop.now();
         },
         // Held still for half a second once the drag is under way (periodic
         // events pass), then released.
         Steps::until([&] { return gv->directEditing().isMouseDown() && loop.now() - pressedAt >= 0.5; },
                      "the drag under way and held for half a second",
                      [&] {
                          post(kit::EventType::LeftMouseUp, {from.x + 40, from.y + 10});
                          releasedAt = loop.now();
                      }),
         // Some periods after the release ended the move, nothing of the
         // drag's periodic events is left.
         Steps::until([&] { return undo->undoActionName() == "Move" && loop.now() - releasedAt >= 0.3; },
                      "the release ended the move",
                      [&] {
                          periodicAfter = app->nextEventMatchingMask(kit::EventMasks::Periodic, loop.now(),
                                                                     fnd::EventTrackingRunLoopMode, false)
                                              ? 1
                                              : 0;
                      })},
        0.05, commonModes);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_DOUBLE_EQ(a->frame().x(), 58.5);  // 59 on the 1/64 in (1.125 pt) step
    EXPECT_EQ(undo->undoActionName(), "Move");
    EXPECT_EQ(periodicAfter, 0);
}

TEST_F(RealLoop, ANudgeRunEndsASecondAfterItsLastNudge) {
    auto a = addBox(canvas, 20, 20);
    sel->clearAndSelectGraphic(a);
    auto& loop = fnd::RunLoop::main();
    bool duringRun = false;
    double firstAt = 0, lastAt = 0, endedAfter = -1;
    const std::string right = kit::utf8FromCodePoint(kit::FunctionKey::RightArrow);
    auto press = [&] {
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, right, right, kit::EventModifierFlags::Function, 0, false,
                                       window()));
        return loop.now();
    };
    const bool ran = testsupport::runRealLoopSteps(
        app, {[&] { firstAt = press(); },
              // The second nudge well into the run of the first.
              Steps::until([&] { return gv->isNudging() && loop.now() - firstAt >= 0.45; },
                           "the first nudge's run under way", [&] { lastAt = press(); }),
              [&] { duringRun = gv->isNudging(); },
              Steps::until([&] { return !gv->isNudging(); }, "the nudge run ended",
                           [&] { endedAfter = loop.now() - lastAt; })});
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_TRUE(duringRun);
    // Timed from the last nudge's posting, which comes before its handling:
    // a run ended by the first nudge's second would end half a second sooner.
    EXPECT_GE(endedAfter, 0.95);
    EXPECT_DOUBLE_EQ(a->frame().x(), 22);
    undo->undo();
    EXPECT_DOUBLE_EQ(a->frame().x(), 20);  // both nudges were one step
}

// A held arrow key on a drawing that takes longer to move than the key
// repeats: the repeats queued meanwhile move the selection in one change,
// and every one of them counts.
TEST_F(RealLoop, QueuedArrowRepeatsMoveTheSelectionByEveryRepeatInOneChange) {
    struct Case {
        char32_t key;
        bool releases;
        draw::Point landed;  // a's origin
    };
    // Twelve repeats of one point, each landing on the 1/64 in (1.125 pt)
    // step nearest where the repeats aimed: 212 becomes 211.5, 188 becomes
    // 187.875, and the 200 that did not move becomes 200.25.
    const Case cases[] = {{kit::FunctionKey::RightArrow, false, {211.5, 200.25}},
                          {kit::FunctionKey::DownArrow, false, {200.25, 211.5}},
                          {kit::FunctionKey::LeftArrow, true, {187.875, 200.25}}};
    constexpr int repeats = 12;
    NotificationCounter changes(GraphicsDidChangeNotification);
    std::vector<testsupport::RealLoopSteps::Step> steps;
    for (const Case& c : cases) {
        auto a = addBox(canvas, 200, 200);
        auto b = addBox(canvas, 300, 260);
        const std::string s = kit::utf8FromCodePoint(c.key);
        steps.push_back([&, a, b, s] {
            sel->clearAndSelectGraphics({a, b});
            changes.count = 0;
            // Under X each repeat comes as a release and a press, both marked as repeats.
            for (int i = 0; i < repeats; ++i) {
                if (c.releases && i > 0)
                    app->postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, kit::EventModifierFlags::Function, 0,
                                                   true, window()));
                app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, kit::EventModifierFlags::Function, 0, true,
                                               window()));
            }
            app->postEvent(
                kit::Event::key(kit::EventType::KeyUp, s, s, kit::EventModifierFlags::Function, 0, false, window()));
        });
        steps.push_back([&, c, a, b] {
            SCOPED_TRACE(static_cast<int>(c.key));
            EXPECT_DOUBLE_EQ(a->frame().x(), c.landed.x);
            EXPECT_DOUBLE_EQ(a->frame().y(), c.landed.y);
            EXPECT_DOUBLE_EQ(b->frame().x(), 300 + (c.landed.x - 200));  // both by the same distance
            EXPECT_DOUBLE_EQ(b->frame().y(), 260 + (c.landed.y - 200));
            EXPECT_EQ(changes.count, 1);
            EXPECT_EQ(undo->undoActionName(), "Nudge");
            undo->undo();
            EXPECT_DOUBLE_EQ(a->frame().x(), 200);  // the batch was one step
            EXPECT_DOUBLE_EQ(a->frame().y(), 200);
            gv->endNudgeRun();
            canvas->removeGraphics({a.get(), b.get()}, nullptr);
        });
    }
    testsupport::runRealLoopSteps(app, steps);
    ASSERT_TRUE(app->hasTerminated());
}

}  // namespace

namespace {

class RealLoopEditing : public WindowAreaToolCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaToolCanvasHostTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(60);
    }
    void TearDown() override {
        ::alarm(0);
        WindowAreaToolCanvasHostTest::TearDown();
    }
};

TEST_F(RealLoopEditing, TheRotationKnobTurnsTheGraphicWhileTheProgramRuns) {
    auto g = addBox(canvas, 100, 100);  // centre (125, 120), knob 18 above the top
    sel->clearAndSelectGraphic(g);
    const draw::Point knob{125, 82};
    bool guideShown = false;
    const bool ran = testsupport::runRealLoopSteps(
        app,
        {[&] {
             post(kit::EventType::LeftMouseDown, knob);
             post(kit::EventType::LeftMouseDragged, {170, 120});
         },
         // Read while the drag lasts, once it has taken the press and the drag.
         Steps::until([&] { return g->rotation() != 0; }, "the drag turned the graphic",
                      [&] {
                          guideShown = !gv->directEditing().activeGuides().empty();
                          post(kit::EventType::LeftMouseUp, {170, 120});
                      }),
         Steps::until([&] { return undo->undoActionName() == "Rotation"; }, "the release ended the rotation")},
        0.05, commonModes);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_NEAR(g->rotation(), 90, 1e-9);
    EXPECT_TRUE(guideShown);
    EXPECT_TRUE(gv->directEditing().activeGuides().empty());
    EXPECT_EQ(undo->undoActionName(), "Rotation");
}

// Trackpad gestures arrive through kit's queue: a pinch zooms by the
// growing step above 100 %, and a rotation of two selected graphics turns
// them together, one "Rotation" step.
TEST_F(RealLoopEditing, PinchAndRotationGesturesPostedIntoTheQueueZoomAndTurn) {
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 250, 100);
    sel->clearAndSelectGraphics({a, b});
    gv->setZoom(2.0);
    const draw::Point middle{(a->center().x + b->center().x) / 2, a->center().y};
    auto gesture = [&](kit::EventType type, unsigned phase, double value) {
        kit::Event e = kit::Event::mouse(type, win(middle), window(), 0, 0);
        e.phase = phase;
        if (type == kit::EventType::Magnify) e.magnification = value;
        if (type == kit::EventType::Rotate) e.rotation = value;
        app->postEvent(e);
    };
    double zoomAfterPinch = 0;
    testsupport::RealLoopSteps(app, {
        [&] {
            gesture(kit::EventType::BeginGesture, kit::EventPhase::Began, 0);
            gesture(kit::EventType::Magnify, kit::EventPhase::Began, 0.05);
            gesture(kit::EventType::Magnify, kit::EventPhase::Changed, 0.05);
            gesture(kit::EventType::Magnify, kit::EventPhase::Ended, 0);
            gesture(kit::EventType::EndGesture, kit::EventPhase::Ended, 0);
        },
        [&] {
            zoomAfterPinch = gv->zoom();
            gesture(kit::EventType::BeginGesture, kit::EventPhase::Began, 0);
            gesture(kit::EventType::Rotate, kit::EventPhase::Began, -45);
            gesture(kit::EventType::Rotate, kit::EventPhase::Changed, -45);
            gesture(kit::EventType::Rotate, kit::EventPhase::Ended, 0);
            gesture(kit::EventType::EndGesture, kit::EventPhase::Ended, 0);
        },
    }).run();
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_NEAR(zoomAfterPinch, 2.21, 1e-9) << "2 + 2 x 0.05, then 2.1 + 2.1 x 0.05 = 2.205, half up";
    EXPECT_NEAR(a->rotation(), 90, 1e-9);
    EXPECT_NEAR(b->rotation(), 90, 1e-9);
    EXPECT_NEAR(a->center().x, b->center().x, 1e-6) << "turned together about their common centre";
    EXPECT_FALSE(gv->directEditing().isRotating());
    EXPECT_EQ(undo->undoActionName(), "Rotation");
}

// Escape during the shape tool's sizing drag drops the shape: nothing is
// made and no step recorded, and the release after it makes nothing either;
// the same drag without Escape makes the shape.
TEST_F(RealLoopEditing, EscapeDuringAShapeDragCreatesNothing) {
    struct Case {
        bool escape;
        std::size_t made = 0, steps = 0;
        std::string undoName;
    };
    std::vector<Case> cases{{true, 0, 0, {}}, {false, 0, 0, {}}};
    const std::size_t before = canvas->allGraphics().size();
    std::vector<Steps::Step> steps;
    for (Case& c : cases) {
        steps.push_back([&] {
            key('s');
            undo->removeAllActions();
            post(kit::EventType::LeftMouseDown, {100, 300});
            post(kit::EventType::LeftMouseDragged, {160, 340});
            post(kit::EventType::LeftMouseDragged, {200, 380});
        });
        steps.push_back(Steps::until([&] { return gv->directEditing().creatingGraphic() && gv->directEditing().creatingGraphic()->geometricBounds().width() > 50; },
                                     "the drag sizing the shape", [&] {
                                         // Posted only: the drag's own loop takes it.
                                         if (!c.escape) return;
                                         for (auto type : {kit::EventType::KeyDown, kit::EventType::KeyUp})
                                             app->postEvent(kit::Event::key(type, "\x1b", "\x1b", 0, 0, false, window()));
                                     }));
        steps.push_back([&] {
            post(kit::EventType::LeftMouseDragged, {220, 400});
            post(kit::EventType::LeftMouseUp, {220, 400});
        });
        steps.push_back(Steps::until([&] { return gv->directEditing().creatingGraphic() == nullptr; }, "the drag ended", [&] {
            c.made = canvas->allGraphics().size() - before;
            c.steps = undo->undoStackDepth();
            c.undoName = undo->canUndo() ? undo->undoActionName() : "";
        }));
    }
    const bool ran = testsupport::runRealLoopSteps(app, steps, 0.05, commonModes);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escape ? "with Escape" : "without Escape");
        if (c.escape) {
            EXPECT_EQ(c.made, 0u);
            EXPECT_EQ(c.steps, 0u);
        } else {
            EXPECT_EQ(c.made, 1u);
            EXPECT_EQ(c.steps, 1u);
            EXPECT_EQ(c.undoName, "Create");
        }
    }
    ASSERT_EQ(canvas->allGraphics().size(), before + 1);
    EXPECT_EQ(canvas->allGraphics().back()->geometricBounds(), (draw::Rect{100, 300, 120, 100}));
}

// The text and line tools' creation drags cancel on Escape as the shape
// tool's does: nothing is made, no step recorded and no text editor opened
// (the text tool does not take the cancelled drag for a click). Without
// Escape the same drags make their graphic: the text opens for typing, the
// line (which goes on click by click after the release) ends with Return.
TEST_F(RealLoopEditing, EscapeDuringATextOrLineDragCreatesNothing) {
    struct Case {
        char32_t tool;
        bool escape;
        draw::Point at;  // the press; apart, so no drag starts on an earlier graphic
        std::size_t made = 0, steps = 0;
        std::string undoName;
        bool editing = false;
    };
    // The text case without Escape is last: its editor stays open.
    std::vector<Case> cases{{'t', true, {100, 100}, 0, 0, {}, false},
                            {'c', true, {100, 300}, 0, 0, {}, false},
                            {'c', false, {300, 100}, 0, 0, {}, false},
                            {'t', false, {300, 300}, 0, 0, {}, false}};
    std::vector<Steps::Step> steps;
    std::size_t before = 0;
    for (Case& c : cases) {
        steps.push_back([&] {
            gv->endEditing();  // a text left open would take the tool key
            key(c.tool);
            undo->removeAllActions();
            before = canvas->allGraphics().size();
            post(kit::EventType::LeftMouseDown, c.at);
            post(kit::EventType::LeftMouseDragged, {c.at.x + 60, c.at.y + 40});
            post(kit::EventType::LeftMouseDragged, {c.at.x + 100, c.at.y + 80});
        });
        steps.push_back(Steps::until([&] { return gv->directEditing().creatingGraphic() && gv->directEditing().creatingGraphic()->geometricBounds().width() > 50; },
                                     "the drag sizing the graphic", [&] {
                                         // Posted only: the drag's own loop takes it.
                                         if (!c.escape) return;
                                         for (auto type : {kit::EventType::KeyDown, kit::EventType::KeyUp})
                                             app->postEvent(kit::Event::key(type, "\x1b", "\x1b", 0, 0, false, window()));
                                     }));
        steps.push_back([&] {
            post(kit::EventType::LeftMouseDragged, {c.at.x + 120, c.at.y + 100});
            post(kit::EventType::LeftMouseUp, {c.at.x + 120, c.at.y + 100});
            if (c.tool == 'c' && !c.escape)
                app->postEvent(kit::Event::key(kit::EventType::KeyDown, "\r", "\r", 0, 0, false, window()));
        });
        steps.push_back(Steps::until([&] { return gv->directEditing().creatingGraphic() == nullptr; }, "the drag ended", [&] {
            c.made = canvas->allGraphics().size() - before;
            c.steps = undo->undoStackDepth();
            c.undoName = undo->canUndo() ? undo->undoActionName() : "";
            c.editing = gv->editorView() != nullptr;
        }));
    }
    const bool ran = testsupport::runRealLoopSteps(app, steps, 0.05, commonModes);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool == 't' ? "text tool" : "line tool") + (c.escape ? ", with Escape" : ", without Escape"));
        if (c.escape) {
            EXPECT_EQ(c.made, 0u);
            EXPECT_EQ(c.steps, 0u);
            EXPECT_FALSE(c.editing);
        } else {
            EXPECT_EQ(c.made, 1u);
            EXPECT_EQ(c.steps, 1u);
            EXPECT_EQ(c.undoName, "Create");
            EXPECT_EQ(c.editing, c.tool == 't');
        }
    }
}

// The line tool drawing Bézier lines (the pen draws closed shapes).
void pickBezierLineTool(ZDModeController* modes) {
    auto* tool = dynamic_cast<ZDLineTool*>(modes->toolWithLabel("Line"));
    ASSERT_NE(tool, nullptr);
    auto bezier = LineGraphic::lineWithPoints({{0, 0}, {72, 0}});
    bezier->setLineType(3, nullptr);
    tool->setPrototype(bezier);
}

TEST_F(RealLoopEditing, ABezierLineDragPullsOutAHandleWhileTheProgramRuns) {
    pickBezierLineTool(modes());
    key('c');
    // The line's own loop runs from the press on: the steps run in every mode.
    const bool ran = testsupport::runRealLoopSteps(
        app,
        {[&] {
             post(kit::EventType::LeftMouseDown, {100, 300});
             post(kit::EventType::LeftMouseDragged, {140, 260});
         },
         [&] { post(kit::EventType::LeftMouseUp, {140, 260}); },
         Steps::until([&] { return gv->directEditing().creatingGraphic() != nullptr; }, "the line waiting for its end",
                      [&] {
                          post(kit::EventType::LeftMouseDown, {300, 300});
                          post(kit::EventType::LeftMouseUp, {300, 300});
                      }),
         Steps::until([&] { return gv->directEditing().creatingGraphic() == nullptr; }, "the click ended the line")},
        0.05, commonModes);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_EQ(sel->count(), 1u);
    auto* line = dynamic_cast<LineGraphic*>(sel->selectedGraphics().front().get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->lineType(), 3);
    ASSERT_EQ(line->points().size(), 2u);
    // The tail's outgoing handle where the drag left it.
    const draw::Point handle = line->controlPointAtIndex(0, line->points().front());
    EXPECT_NEAR(handle.x, 140, 1e-9);
    EXPECT_NEAR(handle.y, 260, 1e-9);
}


// A line dragged out and released over empty canvas is still being drawn:
// its free end follows the pointer, and the next click ends it there, as one
// step named "Create". The drag's own points leave nothing behind; a click
// where the button came up, with no move between, ends the line there, not
// at a point the drag passed.
TEST_F(RealLoopEditing, ALineReleasedOverEmptyCanvasEndsAtTheNextClick) {
    key('c');  // the line tool
    undo->removeAllActions();
    const draw::Point press{100, 300}, elsewhere{260, 250};
    struct Case {
        const char* what;
        std::vector<draw::Point> drags;  // the release at the last, or at the press
        bool movesToClick;                // the pointer moves to `elsewhere` and clicks there
        std::vector<draw::Point> whileWaiting, made;
        std::size_t steps = 0;
        std::string undoName;
        draw::Point release() const { return drags.empty() ? draw::Point{100, 300} : drags.back(); }
        draw::Point click(draw::Point other) const { return movesToClick ? other : release(); }
    };
    std::vector<Case> cases{{"dragged through two points", {{140, 320}, {180, 340}}, true, {}, {}, 0, {}},
                            {"pressed and released", {}, true, {}, {}, 0, {}},
                            {"dragged through two points, clicked where released", {{140, 320}, {180, 340}}, false, {}, {}, 0, {}}};
    // Each step once the events of the one before were handled (fixed times
    // could fire together on a loaded machine), in every mode: the line's own
    // loop runs from the press on.
    std::vector<testsupport::RealLoopSteps::Step> steps;
    for (Case& c : cases) {
        steps.push_back([&] {
            post(kit::EventType::LeftMouseDown, press);
            for (draw::Point d : c.drags) post(kit::EventType::LeftMouseDragged, d);
            post(kit::EventType::LeftMouseUp, c.release());
        });
        // Periodic events pass while the line waits for its click.
        steps.push_back([&] {
            if (auto* line = dynamic_cast<LineGraphic*>(gv->directEditing().creatingGraphic())) c.whileWaiting = line->points();
            if (!c.movesToClick) return;
            post(kit::EventType::MouseMoved, {200, 280});
            post(kit::EventType::MouseMoved, elsewhere);
        });
        steps.push_back([&] {
            post(kit::EventType::LeftMouseDown, c.click(elsewhere));
            post(kit::EventType::LeftMouseUp, c.click(elsewhere));
        });
        steps.push_back([&] {
            if (canvas->graphics().size() == 1)
                if (auto* line = dynamic_cast<LineGraphic*>(canvas->graphics().front().get())) c.made = line->points();
            c.steps = undo->undoStackDepth();
            c.undoName = undo->undoActionName();
            // Undone, for the next case to start from an empty canvas with the line tool.
            undo->undo();
            undo->removeAllActions();
            key('c');
        });
    }
    testsupport::runRealLoopSteps(app, steps, 0.3, {std::string(fnd::CommonModes)});
    ASSERT_TRUE(app->hasTerminated());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.whileWaiting.size(), 2u) << "the line is still being drawn";
        EXPECT_EQ(c.whileWaiting.back(), c.release()) << "its end where the pointer stayed";
        ASSERT_EQ(c.made.size(), 2u);
        EXPECT_EQ(c.made.front(), press);
        EXPECT_EQ(c.made.back(), c.click(elsewhere));
        EXPECT_EQ(c.steps, 1u);
        EXPECT_EQ(c.undoName, "Create");
    }
    EXPECT_TRUE(canvas->graphics().empty()) << "each line went in one step";
}


// Tab while a line waits for its end fixes a bend point where the free end
// is, as an Alt-click there does: the form that reaches the program where
// the window manager takes Alt-clicks. A click then ends the line. The steps
// run in every mode (the line's own loop runs from the press on), each once
// the events of the one before were handled.
TEST_F(RealLoopEditing, TabWhileALineIsDrawnBendsItWhereItsFreeEndIs) {
    key('c');  // the line tool
    undo->removeAllActions();
    const draw::Point press{100, 300}, bend{200, 250}, click{300, 300};
    auto tab = [&](kit::EventType type) {
        app->postEvent(kit::Event::key(type, "\t", "\t", 0, 0, false, window()));
    };
    std::vector<draw::Point> afterTab, made;
    std::size_t steps = 0;
    std::vector<Steps::Step> chain{
        [&] {
            post(kit::EventType::LeftMouseDown, press);
            post(kit::EventType::LeftMouseUp, press);
        },
        Steps::until([&] { return gv->directEditing().creatingGraphic() != nullptr; }, "the line waiting for its end", [&] {
            post(kit::EventType::MouseMoved, bend);
            tab(kit::EventType::KeyDown);
            tab(kit::EventType::KeyUp);
        }),
        [&] {
            if (auto* line = dynamic_cast<LineGraphic*>(gv->directEditing().creatingGraphic())) afterTab = line->points();
            post(kit::EventType::MouseMoved, click);
            post(kit::EventType::LeftMouseDown, click);
            post(kit::EventType::LeftMouseUp, click);
        },
        Steps::until([&] { return gv->directEditing().creatingGraphic() == nullptr; }, "the click ended the line",
                     [&] {
                         if (canvas->graphics().size() == 1)
                             if (auto* line = dynamic_cast<LineGraphic*>(canvas->graphics().front().get()))
                                 made = line->points();
                         steps = undo->undoStackDepth();
                     }),
    };
    ASSERT_TRUE(testsupport::runRealLoopSteps(app, chain, 0.05, commonModes));
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_EQ(afterTab.size(), 3u) << "the line is still being drawn, with the bend fixed";
    EXPECT_EQ(afterTab[1], bend);
    EXPECT_EQ(made, (std::vector<draw::Point>{press, bend, click}));
    EXPECT_EQ(steps, 1u);
}

// A line drawn click by click waits for its next click; a menu opened (the
// program's Quit among its items) or a key equivalent meanwhile ends it, so
// the command runs at once instead of waiting for a click that never comes.
class LineInterruption : public RealLoopEditing {
protected:
    void expectInterruptionEndsLine(const std::function<void()>& interrupt);
};

void LineInterruption::expectInterruptionEndsLine(const std::function<void()>& interrupt) {
    auto& t = *this;
    t.key('c');  // the line tool
    const std::size_t before = t.canvas->graphics().size();
    auto& loop = fnd::RunLoop::main();
    // Work of the default mode runs only once no tracking loop holds the program.
    bool defaultTurn = false, defaultTurnBeforeInterruption = true;
    const bool ran = testsupport::runRealLoopSteps(
        app,
        {[&] {
             t.post(kit::EventType::LeftMouseDown, {100, 300});
             t.post(kit::EventType::LeftMouseUp, {100, 300});
         },
         Steps::until([&] { return t.gv->directEditing().creatingGraphic() != nullptr; }, "the line waiting for its next click",
                      [&] { loop.scheduleTimer(0, false, [&](fnd::Timer&) { defaultTurn = true; }); }),
         [&] {
             defaultTurnBeforeInterruption = defaultTurn;
             interrupt();
         },
         Steps::until([&] { return defaultTurn; }, "a turn of the default mode: the line stopped waiting")},
        0.05, commonModes);
    ASSERT_TRUE(ran) << "the line kept waiting for its next click";
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_FALSE(defaultTurnBeforeInterruption) << "no line held the program";
    EXPECT_EQ(t.canvas->graphics().size(), before);  // the line under way is given up
}

TEST_F(LineInterruption, AMenuOpeningEndsALineDrawnClickByClick) {
    expectInterruptionEndsLine([&] { app->interruptTracking(); });
}

TEST_F(LineInterruption, AKeyEquivalentEndsALineDrawnClickByClick) {
    expectInterruptionEndsLine([&] {
        const std::string s = "s";
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, kit::EventModifierFlags::Command, 0, false, window()));
    });
}

// A line dragged and released over empty canvas waits for the click that
// ends it. Whatever of the program comes between keeps it where it is, and
// the next drag draws a line of its own. (A click beside the canvas or in
// another window, or the desktop turning to another program, gives the
// line up instead: CreationGivesWayRealLoopTest.)
enum class Cut { PaletteButton, ToolKey, MenuOpening, KeyEquivalent };

struct CutCase {
    Cut cut;
    const char* name;
    bool choosesTheLineTool;  // the line tool stays for the next drag
};

class LineInterruptionByDrag : public LineInterruption, public ::testing::WithParamInterface<CutCase> {
protected:
    // Each step once the events of the one before are handled, also while a
    // line's tracking loop waits (its mode runs only common-mode timers).
    bool runSteps(std::vector<Steps::Step> steps) {
        return testsupport::runRealLoopSteps(app, std::move(steps), 0.1, commonModes);
    }
    void postKey(const std::string& s, unsigned flags, bool withUp) {
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, flags, 0, false, window()));
        if (withUp) app->postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, flags, 0, false, window()));
    }
    void interrupt(Cut cut) {
        switch (cut) {
        case Cut::PaletteButton: {
            StickyMatrix& matrix = modes()->matrixView();
            StickyButton* b = matrix.buttonForTool(modes()->toolWithLabel("Line"));
            ASSERT_NE(b, nullptr);
            matrix.mouseDownOnButton(*b, {b->frame().width() / 2, b->frame().height() / 2});
            break;
        }
        case Cut::ToolKey: postKey("c", 0, true); break;
        case Cut::MenuOpening: app->interruptTracking(); break;
        case Cut::KeyEquivalent: postKey("a", kit::EventModifierFlags::Command, false); break;  // Select All
        }
    }
};

TEST_P(LineInterruptionByDrag, KeepsTheLineWhereItIsAndTheNextLineIsItsOwn) {
    const CutCase& c = GetParam();
    key('c');  // the line tool, not sticky
    const std::size_t before = canvas->graphics().size();
    const draw::Point a{100, 300}, b{220, 300}, c1{100, 400}, d{220, 400};
    std::string toolAfter;
    // The line waits for its end where the drag was released; the cut
    // comes when no event is queued ahead of it, so that it is what the
    // line meets next.
    auto waitsAtTheRelease = [&] {
        auto* line = dynamic_cast<LineGraphic*>(gv->directEditing().creatingGraphic());
        return line && line->points() == std::vector<draw::Point>{a, b} && app->queuedEventCount() == 0;
    };
    const bool ran = runSteps({
        [&] {
            post(kit::EventType::LeftMouseDown, a);
            post(kit::EventType::LeftMouseDragged, {160, 300});
            post(kit::EventType::LeftMouseDragged, b);
            post(kit::EventType::LeftMouseUp, b);
        },
        Steps::until(waitsAtTheRelease, "the first line waiting for its end at the release, nothing queued",
                     [&] { interrupt(c.cut); }),
        Steps::until([&] { return gv->directEditing().creatingGraphic() == nullptr; }, "the cut ended the first line", [&] {
            toolAfter = toolLabel();
            if (!c.choosesTheLineTool) postKey("c", 0, true);
        }),
        [&] {
            post(kit::EventType::LeftMouseDown, c1);
            post(kit::EventType::LeftMouseDragged, d);
            post(kit::EventType::LeftMouseUp, d);
        },
        Steps::until([&] { return gv->directEditing().creatingGraphic() != nullptr; }, "the second line waiting for its end", [&] {
            post(kit::EventType::LeftMouseDown, d);
            post(kit::EventType::LeftMouseUp, d);
        }),
        Steps::until([&] { return gv->directEditing().creatingGraphic() == nullptr; }, "the click ended the second line"),
    });
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    if (c.choosesTheLineTool) {
        EXPECT_EQ(toolAfter, "Line");
    }
    std::vector<std::vector<draw::Point>> lines;
    for (const auto& g : canvas->graphics())
        if (auto* l = dynamic_cast<LineGraphic*>(g.get())) lines.insert(lines.begin(), l->points());  // back to front
    EXPECT_EQ(canvas->graphics().size(), before + 2);
    EXPECT_EQ(lines, (std::vector<std::vector<draw::Point>>{{a, b}, {c1, d}}));
}

INSTANTIATE_TEST_SUITE_P(Cuts, LineInterruptionByDrag,
                         ::testing::Values(CutCase{Cut::PaletteButton, "PaletteButton", true},
                                           CutCase{Cut::ToolKey, "ToolKey", true},
                                           CutCase{Cut::MenuOpening, "MenuOpening", false},
                                           CutCase{Cut::KeyEquivalent, "KeyEquivalent", false}),
                         [](const ::testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

using RealLoopWindows = RealLoop;

// Deleting a labelled line in one window of a document while another shows
// it selected: the labels go with the line as one step, and the other
// window keeps working.
TEST_F(RealLoopWindows, ALineDeletedInOneWindowTakesItsLabelsAndTheOtherWindowKeepsItsKeys) {
    auto a = addBox(canvas, 100, 280);
    auto b = addBox(canvas, 400, 280);
    auto line = LineGraphic::lineWithPoints({a->center(), b->center()});
    canvas->addGraphic(line, nullptr);
    line->setTail(a.get(), nullptr);
    line->setHead(b.get(), nullptr);
    std::weak_ptr<Graphic> label = line->createLabel(nullptr);
    ASSERT_FALSE(label.expired());
    undo->removeAllActions();
    canvashost::SecondCanvasWindow second(portfolio, undo, commands, gv, kScrollFrame, true);
    display();
    GraphicView* gv2 = second.view;
    ASSERT_NE(gv2, nullptr);
    ZDSelection* sel2 = gv2->selection();
    ASSERT_NE(sel2, sel);
    sel->clearAndSelectGraphic(line);
    sel2->clearAndSelectGraphic(line);
    auto keyIn = [&](kit::Window* w, char32_t c) {
        const std::string s = kit::utf8FromCodePoint(c);
        const unsigned flags = c >= 0xF700 ? kit::EventModifierFlags::Function : 0;
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, flags, 0, false, w));
        app->postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, flags, 0, false, w));
    };
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        second.window()->makeKeyAndOrderFront();
        second.window()->makeFirstResponder(gv2);
        keyIn(second.window(), 127);  // Delete
    });
    steps.push_back([&] {
        EXPECT_EQ(line->layer(), nullptr);
        auto l = label.lock();
        EXPECT_TRUE(!l || !l->layer()) << "the label stayed on the canvas";
        EXPECT_EQ(canvas->graphics().size(), 2u);
        EXPECT_EQ(undo->undoActionName(), "Delete");
        EXPECT_TRUE(sel->isEmpty());
        EXPECT_TRUE(sel2->isEmpty());
        // Window 1 takes a new selection and nudges it.
        window()->makeKeyAndOrderFront();
        window()->makeFirstResponder(gv);
        sel->clearAndSelectGraphic(a);
        keyIn(window(), kit::FunctionKey::RightArrow);
    });
    steps.push_back([&] {
        EXPECT_DOUBLE_EQ(a->frame().x(), 101);
        gv->endNudgeRun();
        undo->undo();  // the nudge
        undo->undo();  // the deletion: the line and its label come back, attached
        EXPECT_DOUBLE_EQ(a->frame().x(), 100);
        ASSERT_NE(line->layer(), nullptr);
        auto l = label.lock();
        ASSERT_NE(l, nullptr);
        EXPECT_NE(l->layer(), nullptr);
        EXPECT_EQ(l->labelConnectionLine(), line.get());
        EXPECT_EQ(canvas->graphics().size(), 4u);
    });
    testsupport::runRealLoopSteps(app, steps);
    ASSERT_TRUE(app->hasTerminated());
}

}  // namespace
