// The automatic layout pane: spacings by orientation, mixed states, the
// delayed layout and its one undo step on the real event loop.
#include <unistd.h>

#include "CanvasPaneFixture.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "inspectors.subproj/canvas/ZDILayout.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/PopUpButton.h"
#include "kit/ProgressIndicator.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/TabView.h"
#include "kit/Window.h"
#include "support/FakeDocumentWindow.h"
#include "support/FakeWindowCommands.h"

using namespace canvaspanetest;

namespace {

// Each test starts with the layout delay preference absent and a freshly made pane. The canvases,
// portfolio, undo manager and inspector group come from the base fixture. Tests set a control's
// value and then call its action directly, which stands for the user's click, so the order of
// those two calls matters.
class LayoutPaneTest : public CanvasPaneFixture {
protected:
    void SetUp() override {
        CanvasPaneFixture::SetUp();
        // Standard user defaults are shared by the whole process and outlive a single test. The
        // key is removed here before the pane is made and again at tear-down, so a delay set by
        // one test cannot change when another test's layout runs.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(LMGraphVizLayoutDelayKey);
        pane = makePane<ZDILayout>("ZDILayout", "LayoutInspector", "canvas");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // pointer without checking it for null.
        ASSERT_TRUE(pane);
    }
    void TearDown() override {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(LMGraphVizLayoutDelayKey);
        CanvasPaneFixture::TearDown();
    }
    ZDILayout* pane = nullptr;
};

TEST_F(LayoutPaneTest, OrientationSegmentsMapBothWays) {
    // Orientation and segment numbers are different permutations of 0 to 3, so one can't be used
    // in place of the other. Checking both directions from the same row keeps the two mappings
    // inverse to each other.
    const struct { int orientation, segment; } cases[] = {{0, 2}, {1, 0}, {2, 3}, {3, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZDILayout::segmentForOrientation(c.orientation), c.segment);
        EXPECT_EQ(ZDILayout::orientationForSegment(c.segment), c.orientation);
    }
    // Numbers outside 0 to 3 get a fallback instead of failing, and the fallbacks do not
    // round-trip: orientation 7 gives segment 1, which maps back to orientation 3, and segment 9
    // gives orientation 2, which maps back to segment 3.
    EXPECT_EQ(ZDILayout::segmentForOrientation(7), 1);
    EXPECT_EQ(ZDILayout::orientationForSegment(9), 2);
    EXPECT_EQ(ZDILayout::tagForEngine("twopi"), 4);
    // An unknown engine name yields -1, which is no engine's tag. The tab test below relies on the
    // same name leaving the popup without a selection.
    EXPECT_EQ(ZDILayout::tagForEngine("osage"), -1);
}

TEST_F(LayoutPaneTest, SpacingFieldsEditTheSeparationOfTheOrientation) {
    // orientation -> the vertical field sets, the horizontal field sets
    const struct {
        int orientation;
        // Pointers to members let one loop body check all four orientations. For 1 and 3 the
        // vertical field stands for the rank separation and the horizontal one for the node
        // separation; for 0 and 2 the two swap.
        double LayoutInfo::*vertical;
        double LayoutInfo::*horizontal;
    } cases[] = {{1, &LayoutInfo::dotRankSep, &LayoutInfo::dotNodeSep},
                 {3, &LayoutInfo::dotRankSep, &LayoutInfo::dotNodeSep},
                 {0, &LayoutInfo::dotNodeSep, &LayoutInfo::dotRankSep},
                 {2, &LayoutInfo::dotNodeSep, &LayoutInfo::dotRankSep}};
    for (const auto& c : cases) {
        for (ZDModel* m : canvases) {
            LayoutSettings(*m).setHierarchicalOrientation(c.orientation, nullptr);
            // The two separations differ so that a field wired to the wrong one is noticed. With
            // orientation 1 the vertical field must show 0.5 * 72 = 36, with orientation 0 it must
            // show 0.25 * 72 = 18.
            LayoutSettings(*m).setDotRankSep(0.5, nullptr);
            LayoutSettings(*m).setDotNodeSep(0.25, nullptr);
        }
        undo()->removeAllActions();
        inspect();
        EXPECT_NEAR(pane->verticalSpacingField->doubleValue(), (canvases[0]->layoutInfo().*c.vertical) * 72, 1e-6);
        // The fields hold 72 times the stored value, so 144 must be stored as 2.0 and the 36 typed
        // below as 0.5, on both canvases.
        pane->verticalSpacingField->setDoubleValue(144);
        pane->verticalSpacingAction(pane->verticalSpacingField);
        pane->horizontalSpacingField->setDoubleValue(36);
        pane->horizontalSpacingAction(pane->horizontalSpacingField);
        // Both edits are made before the step ends, so the single undo below has to take back the
        // vertical edit as well as the later horizontal one.
        endStep();
        for (ZDModel* m : canvases) {
            EXPECT_DOUBLE_EQ(m->layoutInfo().*c.vertical, 2.0) << c.orientation;
            EXPECT_DOUBLE_EQ(m->layoutInfo().*c.horizontal, 0.5) << c.orientation;
        }
        undo()->undo();
        // The second canvas is read because undo must reach every inspected canvas, not just the
        // first. With orientations 1 and 3 this value goes from 2.0 back to 0.5.
        EXPECT_DOUBLE_EQ(canvases[1]->layoutInfo().dotRankSep, 0.5);
    }
}

// A change of orientation swaps which separation each spacing field stands for. If the action also
// committed the numbers still in the fields, they would land in the wrong separation, so 0.5 and
// 0.25 must survive the change.
TEST_F(LayoutPaneTest, TypedSpacingIsNotAppliedToANewOrientation) {
    inspect();
    pane->graphvizOrientationMatrix->setSelectedSegment(ZDILayout::segmentForOrientation(0));
    pane->graphvizOrientationMatrixAction(pane->graphvizOrientationMatrix);
    endStep();
    for (ZDModel* m : canvases) {
        EXPECT_EQ(m->layoutInfo().hierarchicalOrientation, 0);
        EXPECT_EQ(m->layoutInfo().layoutType, 1);
    }
    EXPECT_DOUBLE_EQ(canvases[0]->layoutInfo().dotRankSep, 0.5);
    EXPECT_DOUBLE_EQ(canvases[0]->layoutInfo().dotNodeSep, 0.25);
}

TEST_F(LayoutPaneTest, MixedAutomaticLayoutTurnsOnForBothAndLaysThemOut) {
    // Only the first canvas is turned on, so the two disagree and the checkbox has to show the
    // mixed state. Turning it on then gives both canvases the value 2, including the one that
    // already had it.
    LayoutSettings(*canvases[0]).setAutoLayout(2, nullptr);
    inspect();
    EXPECT_EQ(pane->autoLayoutCheckbox->state(), kit::ControlState::Mixed);
    EXPECT_EQ(pane->styleLabel->stringValue(), "Style:  (none)") << "two canvases without a style are not mixed";
    fnd::UndoManager* um = canvases[0]->undoManager();
    ASSERT_NE(um, nullptr);
    pane->autoLayoutCheckbox->setState(kit::ControlState::On);
    pane->autoLayoutCheckboxAction(pane->autoLayoutCheckbox);
    EXPECT_EQ(um->undoActionName(), "Automatic Layout");
    for (ZDModel* m : canvases) {
        EXPECT_EQ(m->layoutInfo().autoLayout(), 2);
        // The run loop is never run in this test, so no layout happens. The test asks only whether
        // a perform is queued for this canvas under this selector name, which must match the name
        // used when it was scheduled.
        EXPECT_TRUE(fnd::RunLoop::main().hasPendingPerform(m, "_delayedLayoutModel:", {}))
            << "laid out after the delay";
    }
    // Turning it off cancels the pending layouts.
    pane->autoLayoutCheckbox->setState(kit::ControlState::Off);
    pane->autoLayoutCheckboxAction(pane->autoLayoutCheckbox);
    for (ZDModel* m : canvases) {
        EXPECT_EQ(m->layoutInfo().autoLayout(), 0);
        EXPECT_FALSE(fnd::RunLoop::main().hasPendingPerform(m, "_delayedLayoutModel:", {}));
    }
}

TEST_F(LayoutPaneTest, NeatoSeparationOfZeroLetsGraphicsOverlap) {
    inspect();
    // The slider is at 0 while both canvases are then given 1, with no inspect() in between, so
    // the overlap flag can only come from the slider's action.
    pane->neatoSeparationSlider->setDoubleValue(0);
    LayoutSettings(*canvases[0]).setNeatoSeparation(1, nullptr);
    LayoutSettings(*canvases[1]).setNeatoSeparation(1, nullptr);
    pane->neatoSeparationSliderAction(pane->neatoSeparationSlider);
    for (ZDModel* m : canvases) EXPECT_TRUE(m->layoutInfo().neatoOverlap);
    // The overlap flag is still set from the action above, so a stored separation of 1.5 must not
    // show through. A reader of the model has to look at the flag before the number.
    LayoutSettings(*canvases[0]).setNeatoSeparation(1.5, nullptr);
    inspect();
    EXPECT_DOUBLE_EQ(pane->neatoSeparationSlider->doubleValue(), 0) << "overlapping shows 0 whatever is stored";
    // A step past the end stops at the slider's maximum.
    kit::Button up({0, 0, 10, 10}, "+");
    // The same action serves the slider and the step buttons, and here a button is the sender.
    // Stepping up from 105 would pass the limit, so the stored distance ends at exactly 108.
    up.setTag(1);
    pane->circoMinDistSlider->setDoubleValue(0);
    LayoutSettings(*canvases[0]).setCircoMinDist(105, nullptr);
    pane->circoMinDistSliderAction(&up);
    EXPECT_DOUBLE_EQ(canvases[0]->layoutInfo().circoMinDist, 108);
}

TEST_F(LayoutPaneTest, EnginesChooseTheirTab) {
    // Tab identifiers are strings and do not equal the popup's tags: tag 4 selects "twopi", whose
    // tab is "5". Changing one numbering without the other would show the wrong engine's controls.
    LayoutSettings(*canvases[0]).setLayoutEngine("circo", nullptr);
    inspect({canvases[0]});
    EXPECT_EQ(pane->graphvizTabView->selectedTabViewItem()->identifier(), "3");
    pane->graphvizEnginePopup->selectItemWithTag(4);
    pane->graphvizEngineMatrixAction(pane->graphvizEnginePopup);
    EXPECT_EQ(canvases[0]->layoutInfo().layoutEngine(), "twopi");
    EXPECT_EQ(pane->graphvizTabView->selectedTabViewItem()->identifier(), "5");
    // An engine of another name shows no engine.
    LayoutInfo odd = canvases[0]->layoutInfo();
    // The engine is changed in a copy of the canvas's layout info, which is then stored whole. The
    // popup had "twopi" selected just before, so the test also proves that an unknown name clears
    // the old selection.
    odd.engine = "osage";
    canvases[0]->setLayoutInfo(odd, nullptr);
    inspect({canvases[0]});
    EXPECT_EQ(pane->graphvizTabView->selectedTabViewItem()->identifier(), "6");
    EXPECT_EQ(pane->graphvizEnginePopup->indexOfSelectedItem(), -1);
}

TEST_F(LayoutPaneTest, ReadOnlyDocumentOffersNoEdits) {
    portfolio->setReadOnly(true);
    inspect();
    EXPECT_FALSE(pane->enableControls());
    EXPECT_FALSE(pane->autoLayoutButton->isEnabled());
    EXPECT_FALSE(pane->graphvizEnginePopup->isEnabled());
    // A read-only document shows a dash, unlike the "(none)" that editable canvases without a
    // style show.
    EXPECT_EQ(pane->styleLabel->stringValue(), "Style:  -");
    // Calling the action directly goes past the disabled button, so the action itself has to
    // refuse too and queue no layout.
    pane->layoutNowButtonAction(pane->autoLayoutButton);
    EXPECT_FALSE(fnd::RunLoop::main().hasPendingPerform(canvases[0], "_delayedLayoutModel:", {}));
}

TEST_F(LayoutPaneTest, RestyleSelectionIsRestyleNowsAltFormAndWithoutACanvasViewBeeps) {
    inspect({canvases[0]});
    EXPECT_EQ(pane->autoStyleButton->title(), "Restyle Now");
    EXPECT_FALSE(pane->autoStyleButton->isEnabled()) << "a canvas without a diagram style";
    portfolio->setReadOnly(true);
    inspect();
    EXPECT_FALSE(pane->autoStyleButton->isEnabled());
    // Without a canvas view to restyle, the selection's form beeps and changes nothing.
    const int beeps = kit::Application::shared().beepCount();
    pane->restyleSelectionButtonAction(pane->autoStyleButton);
    EXPECT_EQ(kit::Application::shared().beepCount(), beeps + 1);
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(LayoutPaneTest, WhileOptionIsHeldTheButtonsActOnTheSelectionOfOneCanvas) {
    auto graphic = std::make_shared<ShapedGraphic>();
    canvases[0]->layers().front()->addGraphic(graphic, nullptr);
    // The modifier change goes through the application's event dispatch instead of straight to the
    // pane, so the test also covers how the pane learns that Option went down or up.
    const auto flagsChanged = [this](unsigned flags) {
        kit::Event e = kit::Event::other(kit::EventType::FlagsChanged);
        e.modifierFlags = flags;
        app->sendEvent(e);
    };
    const struct {
        std::vector<ZDModel*> canvases;
        // The alternate buttons need exactly one canvas and a selected graphic; the last two cases
        // each break one of these conditions. The normal layout button stays enabled in all three,
        // since it needs no selection.
        bool graphicSelected, enabled;
    } cases[] = {
        {{canvases[0]}, true, true},
        {{canvases[0], canvases[1]}, true, false},  // two canvases selected
        {{canvases[0]}, false, false},              // nothing selected to act on
    };
    for (const auto& c : cases) {
        ZDShownObjectSet s;
        for (ZDModel* m : c.canvases) s.addCanvas(m);
        if (c.graphicSelected) s.addGraphic(graphic);
        s.addDocument(static_cast<kit::Document*>(doc.get()));
        group->inspectObjects(s);
        EXPECT_EQ(pane->autoLayoutButton->title(), "Lay Out Now");
        EXPECT_TRUE(pane->autoLayoutButton->isEnabled());

        flagsChanged(kit::EventModifierFlags::Option);
        EXPECT_TRUE(pane->usingAlternateButtonTitles());
        EXPECT_EQ(pane->autoLayoutButton->title(), "Lay Out Selection");
        // Title and action must change together. A button reading "Lay Out Selection" that kept
        // its old action would lay out the whole canvas.
        EXPECT_EQ(pane->autoLayoutButton->action().name(), "layoutSelectionButtonAction:");
        EXPECT_EQ(pane->autoStyleButton->title(), "Restyle Selection");
        EXPECT_EQ(pane->autoStyleButton->action().name(), "restyleSelectionButtonAction:");
        EXPECT_EQ(pane->autoLayoutButton->isEnabled(), c.enabled) << c.canvases.size();
        EXPECT_EQ(pane->autoStyleButton->isEnabled(), c.enabled) << c.canvases.size();

        // Other modifiers leave the titles; letting Option go restores them.
        flagsChanged(kit::EventModifierFlags::Option | kit::EventModifierFlags::Shift);
        EXPECT_TRUE(pane->usingAlternateButtonTitles());
        // Each pass ends with Option released, because the next one begins by expecting the
        // ordinary titles.
        flagsChanged(0);
        EXPECT_FALSE(pane->usingAlternateButtonTitles());
        EXPECT_EQ(pane->autoLayoutButton->title(), "Lay Out Now");
        EXPECT_EQ(pane->autoLayoutButton->action().name(), "layoutNowButtonAction:");
        EXPECT_EQ(pane->autoStyleButton->title(), "Restyle Now");
        EXPECT_EQ(pane->autoStyleButton->action().name(), "restyleNowButtonAction:");
    }
}

// In a document window's inspector sidebar the buttons send their commands
// to the window the objects were shown from; in another window (a floating
// inspector) and once that window is gone they send none.
TEST_F(LayoutPaneTest, TheButtonsSendTheirCommandsToTheWindowThePaneSitsIn) {
    FakeDocumentWindow window;
    FakeWindowCommands commands;
    // This token stands for the document window's lifetime. The shown window must watch it without
    // keeping it alive, or the reset at the end would go unnoticed.
    auto alive = std::make_shared<bool>(true);
    ZDShownObjectSet s;
    s.setShownWindow(ZDShownWindow(&window, &commands, alive));
    s.addCanvas(canvases[0]);
    s.addDocument(static_cast<kit::Document*>(doc.get()));
    group->inspectObjects(s);
    // takeView() gives up ownership of the view to the new superview, and the returned pointer is
    // kept only to move the view between windows later.
    kit::View* shown = window.window()->contentView()->addSubview(pane->takeView());
    ASSERT_EQ(pane->view()->window(), window.window());
    const auto pressAll = [&] {
        commands.sent.clear();
        pane->chooseStyleButtonAction(nullptr);
        pane->restyleNowButtonAction(nullptr);
        pane->layoutSelectionButtonAction(nullptr);
        return commands.sent;
    };
    EXPECT_EQ(pressAll(), (std::vector<std::string>{"pickDiagramStyle", "reapplyStyle", "autoLayoutSelection"}));

    kit::Window floating(draw::Rect{700, 100, 300, 400});
    shown = floating.contentView()->addSubview(shown->removeFromSuperview());
    const int beeps = kit::Application::shared().beepCount();
    EXPECT_TRUE(pressAll().empty()) << "from a floating inspector";
    EXPECT_EQ(kit::Application::shared().beepCount(), beeps + 1) << "Lay Out Selection beeps";

    // The view first goes back to the document window, which still exists, so the expired token is
    // the only thing left that can stop the commands.
    window.window()->contentView()->addSubview(shown->removeFromSuperview());
    alive.reset();
    EXPECT_TRUE(pressAll().empty()) << "the window is gone";
}

class LayoutRealLoopTest : public LayoutPaneTest {
protected:
    void SetUp() override {
        LayoutPaneTest::SetUp();
        // A real clock lets the layout delay actually elapse. The 30 second alarm ends the process
        // if the loop hangs; it is longer than the test's own 20 second bound, so a layout that is
        // merely late fails an assertion first.
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
    }
    void TearDown() override {
        ::alarm(0);
        LayoutPaneTest::TearDown();
    }
};

TEST_F(LayoutRealLoopTest, LayOutNowIsOneUndoStepNamedLayout) {
    fnd::UserDefaults::standardUserDefaults().setDouble(LMGraphVizLayoutDelayKey, 0.05);
    ZDModel* m = canvases[0];
    std::vector<std::shared_ptr<ShapedGraphic>> shapes;
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_shared<ShapedGraphic>();
        // The shapes are 40 wide but only 5 apart, at x 10, 15 and 20, so they overlap and a
        // layout has reason to move them.
        s->setBounds({10.0 + i * 5, 10, 40, 30}, nullptr);
        m->addGraphic(s, nullptr);
        shapes.push_back(s);
    }
    for (int i = 0; i < 2; ++i) {
        auto l = LineGraphic::lineWithPoints({{0, 0}, {10, 10}});
        // The two lines join the shapes in a chain, 0 to 1 and 1 to 2, which gives the layout
        // edges to work with.
        l->setTail(shapes[std::size_t(i)].get(), nullptr);
        l->setHead(shapes[std::size_t(i) + 1].get(), nullptr);
        m->addGraphic(l, nullptr);
    }
    undo()->removeAllActions();
    const draw::Rect before = shapes[2]->bounds();
    inspect({m});
    pane->layoutNowButtonAction(pane->autoLayoutButton);
    auto manager = LayoutManager::layoutManagerForModel(*m);
    // The counter is read before the loop runs and compared with a later reading, so the wait ends
    // on a newly applied layout whatever the count was before.
    const unsigned long applied = manager->layoutsApplied();
    auto& loop = fnd::RunLoop::main();
    const double until = loop.clock()->now() + 20;
    loop.runUntil([&] { return manager->layoutsApplied() > applied || loop.clock()->now() > until; },
                  fnd::DefaultRunLoopMode, 20.0);
    // Any undo group left open by the loop is closed first, so the layout is a finished step
    // before its name is read and it is undone.
    undo()->endAutomaticGroupIfOpen();
    ASSERT_GT(manager->layoutsApplied(), applied) << "the layout ran within the bound";
    EXPECT_NE(shapes[2]->bounds(), before);
    EXPECT_EQ(undo()->undoActionName(), "Layout");
    undo()->undo();
    EXPECT_EQ(shapes[2]->bounds(), before) << "one undo puts every graphic back";
    EXPECT_FALSE(pane->progressIndicator->isAnimating()) << "a short layout shows no spinner";
}

}  // namespace
