// The canvas size pane: sizes in units and pages, growth, orientation and
// the canvas settings it adds to the model.
#include "CanvasPaneFixture.h"
#include "DravelShapes/ModelNotifications.h"
#include "foundation/NotificationCenter.h"
#include "inspectors.subproj/canvas/ZDICanvasSize.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "kit/PopUpButton.h"

using namespace canvaspanetest;

namespace {

// Most tests share one path: put the models into a known state, inspect them, set a control's
// value, call the pane's action with that control as a user would trigger it, then close the undo
// step and read the models or the controls back. State set up beforehand goes in with a null undo
// manager, so what the undo stack holds afterwards comes from the pane.
class CanvasSizePaneTest : public CanvasPaneFixture {
protected:
    // The base part must come first: it registers the pane classes that makePane looks up by name
    // and creates the canvases. A failed assertion here keeps the test body from running on a null
    // pane.
    void SetUp() override {
        CanvasPaneFixture::SetUp();
        // The fixture's group owns the pane, so this raw pointer is good until TearDown resets the
        // group. It is null if the group is empty or the pane made is of another type.
        pane = makePane<ZDICanvasSize>("ZDICanvasSize", "CanvasSizeInspector", "canvas");
        ASSERT_TRUE(pane);
    }
    void inUnits(ZDModel* m, draw::Size size) {
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize(size, nullptr);
    }
    // Setting the string does not apply it; the direct setSize call stands in for the control
    // sending its action. Closing the step afterwards lets one undo() take back exactly this
    // entry.
    void type(ZDPageUnitTextField* f, const std::string& text) {
        f->setStringValue(text);
        pane->setSize(f);
        endStep();
    }
    ZDICanvasSize* pane = nullptr;
};

TEST_F(CanvasSizePaneTest, PagesTypedIntoTheWidth) {
    // canvas measured in pages?, text -> horizontal pages, width in points, still
    // in pages, beeps
    const draw::Size page = canvases[0]->pageSize();
    // In a canvas measured in pages a bare "4" counts pages, and 20000 is held to 10000 without a
    // beep. In a canvas measured in units, "2 pages" gives a width of two page widths but leaves
    // the canvas in units. The two refused rows expect what the loop set up: 2 pages and 300
    // points.
    const struct {
        bool pages;
        const char* text;
        int hPages;
        double width;
        bool stillPages;
        int beeps;
    } cases[] = {
        {true, "20000 pages", 10000, page.width * 10000, true, 0},
        {true, "3 pages", 3, page.width * 3, true, 0},
        {true, "1 page", 1, page.width, true, 0},
        {true, "4", 4, page.width * 4, true, 0},
        {false, "2 pages", 2, page.width * 2, false, 0},
        {false, "0 pages", 2, 300, false, 1},
        {false, "2e11 pages", 2, 300, false, 1},
    };
    for (const auto& c : cases) {
        // Both canvases are put back for each row, since the models outlive the iteration. The
        // page count is set while they are in pages, so it is still 2 after a switch to units, and
        // the second canvas keeps that 2 as a witness.
        for (ZDModel* m : canvases) {
            m->setCanvasSizeIsMeasuredInPages(true, nullptr);
            m->setHorizontalPages(2, 1, nullptr);
            if (!c.pages) inUnits(m, {300, 400});
        }
        // An empty stack is what lets a refused entry be recognised by an empty action name.
        undo()->removeAllActions();
        inspect({canvases[0]});
        // The application object is shared and its count keeps rising, so only the difference
        // matters.
        const int beeps = app->beepCount();
        type(pane->widthField, c.text);
        ZDModel* m = canvases[0];
        EXPECT_EQ(m->horizontalPages(), c.hPages) << c.text;
        EXPECT_NEAR(m->finiteCanvasRect().width(), c.width, 1e-6) << c.text;
        EXPECT_EQ(m->canvasSizeIsMeasuredInPages(), c.stillPages) << c.text;
        EXPECT_EQ(app->beepCount(), beeps + c.beeps) << c.text;
        EXPECT_EQ(undo()->undoActionName(), c.beeps ? "" : "Resize Canvas") << c.text;
        EXPECT_EQ(canvases[1]->horizontalPages(), 2) << "only the inspected canvas";
    }
}

TEST_F(CanvasSizePaneTest, PageCountsShowTheirWord) {
    // One page across and three down cover the singular and the plural in one go.
    canvases[0]->setHorizontalPages(1, 3, nullptr);
    inspect({canvases[0]});
    EXPECT_EQ(pane->widthField->stringValue(), "1 page");
    EXPECT_EQ(pane->heightField->stringValue(), "3 pages");
    EXPECT_TRUE(pane->widthField->usePages());
    EXPECT_EQ(ZDModel::pageCountString(2), "2 pages");
}

TEST_F(CanvasSizePaneTest, DifferentWidthsShowMixedAndADistanceSwitchesToUnits) {
    // Only the widths differ, so the mixed mark must appear in one field and not in the other:
    // each dimension is compared by itself.
    inUnits(canvases[0], {300, 400});
    inUnits(canvases[1], {500, 400});
    inspect();
    EXPECT_EQ(pane->widthField->stringValue(), "--");
    EXPECT_NE(pane->heightField->stringValue(), "--");
    EXPECT_NEAR(pane->heightField->doubleValue(), 400, 1) << "shown in whole paper units";

    // A canvas in pages given a distance: units, the typed height, its current
    // width.
    canvases[0]->setCanvasSizeIsMeasuredInPages(true, nullptr);
    canvases[0]->setHorizontalPages(2, 1, nullptr);
    // Read before the edit, while it still follows from two pages across; switching to units must
    // carry this width over although only the height is typed.
    const double width = canvases[0]->finiteCanvasRect().width();
    inspect({canvases[0]});
    pane->heightField->setStringValue("250 pt");
    pane->setSize(pane->heightField);
    endStep();
    EXPECT_FALSE(canvases[0]->canvasSizeIsMeasuredInPages());
    EXPECT_NEAR(canvases[0]->finiteCanvasRect().height(), 250, 1e-6);
    EXPECT_NEAR(canvases[0]->finiteCanvasRect().width(), width, 1e-6);
    // The switch to units and the new height are undone together. If the pane recorded them as
    // separate steps, the canvas would still be in units here.
    undo()->undo();
    EXPECT_TRUE(canvases[0]->canvasSizeIsMeasuredInPages()) << "one step";
    EXPECT_EQ(canvases[0]->horizontalPages(), 2);
}

TEST_F(CanvasSizePaneTest, TypingAWidthStopsSidewaysGrowth) {
    inUnits(canvases[0], {300, 400});
    // The directions are bits. Typing a width must clear the sideways one and keep the downward
    // one, so the height stays derived.
    canvases[0]->setAutosizingBehavior(ZDAutosizeRight | ZDAutosizeDown, nullptr);
    inspect({canvases[0]});
    // A derived size is drawn in the disabled text colour; the field stays editable.
    const std::optional<draw::Color> disabled = draw::Color::disabledControlTextColor();
    EXPECT_TRUE(pane->widthField->isShowingDisabledColor()) << "a derived width";
    EXPECT_EQ(pane->widthField->textColor(), disabled);
    EXPECT_TRUE(pane->widthField->isEnabled());
    EXPECT_EQ(pane->heightField->textColor(), disabled) << "growing downwards derives the height";
    // Giving the field a value drops the disabled colour at once, before the action has touched
    // the model.
    pane->widthField->setStringValue("350 pt");
    EXPECT_EQ(pane->widthField->textColor(), std::nullopt) << "a value set is drawn in the normal colour";
    pane->setSize(pane->widthField);
    endStep();
    EXPECT_EQ(canvases[0]->autosizingBehavior(), ZDAutosizeDown);
    // Inspecting again makes the pane work the colours out from the model, which shows that the
    // width's normal colour is not merely left over from typing.
    inspect({canvases[0]});
    EXPECT_FALSE(pane->widthField->isShowingDisabledColor());
    EXPECT_EQ(pane->widthField->textColor(), std::nullopt) << "the width typed is no longer derived";
    EXPECT_EQ(pane->heightField->textColor(), disabled);
}

// Each of the four directions is one bit, so 15 is all of them and 0 none. The toggle goes to 0
// only from a full 15: 0 becomes 15, 15 becomes 0, and 7, with three bits set, becomes 15.
TEST_F(CanvasSizePaneTest, ToggleTurnsEveryDirectionOnOrOff) {
    inspect();
    pane->toggleAutosizeInAllDirections(nullptr);
    endStep();
    for (ZDModel* m : canvases) EXPECT_EQ(m->autosizingBehavior(), 15);
    EXPECT_EQ(undo()->undoActionName(), "Size to Fit");
    // The pane is shown the models again before the next toggle, so that it decides from their new
    // state.
    inspect();
    pane->toggleAutosizeInAllDirections(nullptr);
    endStep();
    for (ZDModel* m : canvases) EXPECT_EQ(m->autosizingBehavior(), 0);
    // With one direction off, all four go on.
    canvases[0]->setAutosizingBehavior(7, nullptr);
    canvases[1]->setAutosizingBehavior(7, nullptr);
    inspect();
    pane->toggleAutosizeInAllDirections(nullptr);
    for (ZDModel* m : canvases) EXPECT_EQ(m->autosizingBehavior(), 15);
}

TEST_F(CanvasSizePaneTest, TheSameOrientationNamesNoStep) {
    inspect();
    // Tag 0 is the orientation the canvases already have. Choosing it must register nothing, or
    // the user would get an undo step without effect.
    pane->orientationPopUpButton->selectItemWithTag(0);
    pane->setOrientation(pane->orientationPopUpButton);
    endStep();
    EXPECT_FALSE(undo()->canUndo());
    pane->orientationPopUpButton->selectItemWithTag(1);
    pane->setOrientation(pane->orientationPopUpButton);
    endStep();
    EXPECT_EQ(undo()->undoActionName(), "Orientation");
    for (ZDModel* m : canvases) EXPECT_EQ(m->pageOrientation(), 1);
}

TEST_F(CanvasSizePaneTest, SizingModeHidesTheSizeOrThePadding) {
    // mode, measured in pages -> size controls hidden, padding hidden
    const struct {
        int mode;
        bool pages;
        bool sizeHidden, paddingHidden;
    } cases[] = {{0, false, false, true}, {1, false, false, false}, {1, true, false, true}, {2, false, true, true}};
    for (const auto& c : cases) {
        canvases[0]->setCanvasSizingMode(c.mode, nullptr);
        canvases[0]->setCanvasSizeIsMeasuredInPages(c.pages, nullptr);
        inspect({canvases[0]});
        EXPECT_EQ(pane->canvasSizeControls->isHidden(), c.sizeHidden) << c.mode;
        EXPECT_EQ(pane->paddingTextField->isHidden(), c.paddingHidden) << c.mode << c.pages;
    }
}

// Unbounded: the rows below the hidden size controls move up into their
// place and the pane is that much shorter; back in another mode they go
// back. The empty space shows as a percentage.
TEST_F(CanvasSizePaneTest, UnboundedLeavesNoGapAndShowsTheEmptySpaceInPercent) {
    // The baseline is measured with the size controls shown, because each later position is
    // expected relative to it.
    canvases[0]->setCanvasSizingMode(0, nullptr);
    inspect({canvases[0]});
    kit::View* body = pane->contentView();
    ASSERT_NE(body, nullptr);
    const double fullHeight = body->frame().size.height, paneHeight = pane->view()->frame().size.height;
    const double breaksY = pane->showPageBreaks->frame().origin.y;
    const draw::Rect controls = pane->canvasSizeControls->frame();
    // The shift checked below only makes sense if this row starts under the controls that get
    // hidden.
    ASSERT_GE(breaksY, controls.origin.y + controls.size.height) << "below the size controls";

    canvases[0]->setCanvasSizingMode(2, nullptr);
    // Set after the mode, since the value reads as 0 in a canvas that is not unbounded.
    canvases[0]->setVisibleVoidAsAPercentageOfViewportSize(0.5, nullptr);
    inspect({canvases[0]});
    ASSERT_TRUE(pane->canvasSizeControls->isHidden());
    EXPECT_DOUBLE_EQ(pane->showPageBreaks->frame().origin.y, breaksY - controls.size.height);
    EXPECT_LT(pane->showPageBreaks->frame().origin.y, controls.origin.y + 10) << "in the controls' place";
    EXPECT_DOUBLE_EQ(body->frame().size.height, fullHeight - controls.size.height);
    EXPECT_DOUBLE_EQ(pane->view()->frame().size.height, paneHeight - controls.size.height);
    // Every shown row still lies inside the pane.
    for (const auto& sub : body->subviews()) {
        if (!sub->isHidden()) {
            EXPECT_LE(sub->frame().origin.y + sub->frame().size.height, body->frame().size.height);
        }
    }
    EXPECT_EQ(pane->voidPercentageTextField->stringValue(), "50%");
    // A refresh with nothing changed must not shift the rows again; a shift applied per refresh
    // would take the controls' height off twice.
    inspect({canvases[0]});
    EXPECT_DOUBLE_EQ(body->frame().size.height, fullHeight - controls.size.height) << "moved once";

    // Typed with or without the sign, it is a percentage.
    for (const char* typed : {"25%", "25"}) {
        pane->voidPercentageTextField->setStringValue(typed);
        pane->setVoidPercentage(pane->voidPercentageTextField);
        EXPECT_DOUBLE_EQ(canvases[0]->visibleVoidAsAPercentageOfViewportSize(), 0.25) << typed;
    }

    // Mode 1 rather than the starting mode 0, so the rows are shown to return for any bounded mode
    // and to land exactly on the baseline.
    canvases[0]->setCanvasSizingMode(1, nullptr);
    inspect({canvases[0]});
    EXPECT_FALSE(pane->canvasSizeControls->isHidden());
    EXPECT_DOUBLE_EQ(pane->showPageBreaks->frame().origin.y, breaksY);
    EXPECT_DOUBLE_EQ(body->frame().size.height, fullHeight);
    EXPECT_DOUBLE_EQ(pane->view()->frame().size.height, paneHeight);
}

TEST_F(CanvasSizePaneTest, NoCanvasEmptiesTheFields) {
    // The list of canvases is empty but the document is still inspected, so the pane has a
    // selection without a model to read from.
    inspect({});
    EXPECT_EQ(pane->widthField->stringValue(), "");
    EXPECT_FALSE(pane->widthField->isEnabled());
    EXPECT_EQ(pane->canvasSizeIntegralPaperSizeButton->state(), kit::ControlState::Off);
    EXPECT_EQ(pane->orientationPopUpButton->indexOfSelectedItem(), 0);
}

TEST_F(CanvasSizePaneTest, ReadOnlyDocumentIsNotResized) {
    portfolio->setReadOnly(true);
    inspect();
    EXPECT_FALSE(pane->widthField->isEnabled());
    pane->widthField->setStringValue("5 pages");
    // The call bypasses the disabled field on purpose: the action itself has to leave a read-only
    // document alone.
    pane->setSize(pane->widthField);
    endStep();
    EXPECT_EQ(canvases[0]->horizontalPages(), 1);
    EXPECT_FALSE(undo()->canUndo());
}

TEST(CanvasSettings, ZoomBasisAndEmptySpaceAreUndoableAndArchived) {
    auto portfolio = ZDPortfolio::newPortfolio();
    fnd::UndoManager undo;
    portfolio->setUndoManager(&undo);
    auto m = portfolio->addModelAtIndex(0, nullptr);
    // The unbounded mode comes first so that the empty space can be read back, and with a null
    // undo manager so that the undo below does not revert it.
    m->setCanvasSizingMode(2, nullptr);
    m->setZoomWYSIWYG(1, &undo);
    m->setVisibleVoidAsAPercentageOfViewportSize(0.25, &undo);
    // Both settings fall into one step, so the single undo() below restores the zoom basis to 0
    // and the empty space to its default of 0.5.
    undo.endAutomaticGroupIfOpen();
    auto copy = ZDModel::makeModel();
    ASSERT_TRUE(copy->loadPropertyListRepresentation(m->propertyListRepresentation(nullptr), nullptr, false));
    EXPECT_EQ(copy->zoomWYSIWYG(), 1);
    EXPECT_DOUBLE_EQ(copy->visibleVoidAsAPercentageOfViewportSize(), 0.25);
    copy->setCanvasSizingMode(0, nullptr);
    EXPECT_DOUBLE_EQ(copy->visibleVoidAsAPercentageOfViewportSize(), 0.0)
        << "a canvas that is not unbounded shows none";
    undo.undo();
    EXPECT_EQ(m->zoomWYSIWYG(), 0);
    EXPECT_DOUBLE_EQ(m->visibleVoidAsAPercentageOfViewportSize(), 0.5);
    // Files without the keys read the defaults; out-of-range values are kept in
    // range.
    auto old = ZDModel::makeModel();
    fnd::Value plist = m->propertyListRepresentation(nullptr);
    // Writing 7 straight into the property list goes round the setter, so it is loading that has
    // to bring the value down to 2.
    plist.set("ZoomWYSIWYG", 7);
    ASSERT_TRUE(old->loadPropertyListRepresentation(plist, nullptr, false));
    EXPECT_EQ(old->zoomWYSIWYG(), 2);  // 0 to 2: 2 is a device pixel per point
}

TEST(CanvasSettings, PrintInfoChangedTellsTheViews) {
    auto m = ZDModel::makeModel();
    int printInfo = 0, changes = 0;
    auto a = fnd::NotificationCenter::defaultCenter().addObserver(ModelPrintInfoDidChangeNotification, m.get(),
                                                                  [&](const fnd::Notification&) { ++printInfo; });
    auto b = fnd::NotificationCenter::defaultCenter().addObserver(ModelDidChangeNotification, m.get(),
                                                                  [&](const fnd::Notification&) { ++changes; });
    // One call has to post both the specific and the general notification, once each. Both
    // observers are bound to this model, so other models' posts would not be counted.
    m->printInfoChanged();
    EXPECT_EQ(printInfo, 1);
    EXPECT_EQ(changes, 1);
}

}  // namespace

#include <unistd.h>

#include "kit/Event.h"
#include "kit/Window.h"

namespace {

// On the real event loop, the width field focused and typed into: an entry
// the field or the pane refuses beeps, changes nothing and the field shows
// the canvas's value again. A hard bound (an alarm) ends a run that stalls.
class CanvasSizeRealLoopTest : public CanvasSizePaneTest {
protected:
    void SetUp() override {
        CanvasSizePaneTest::SetUp();
        // Replaces the manual clock of the base fixture, because running the event loop for a span
        // needs time that passes by itself. If a run stalls, the alarm's signal ends the whole
        // process after 20 seconds.
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        // The window holds the view taken from the group, so it goes before the base class resets
        // the group. It is null if the test stopped before making one.
        if (window) window->orderOut(nullptr);
        window.reset();
        CanvasSizePaneTest::TearDown();
    }
    // Focuses the field, replaces its text by typing and presses Return.
    void typeAndReturn(kit::TextField* field, const std::string& text) {
        window->makeFirstResponder(field);
        app->runFor(0.05);
        // Focusing may already have started the edit; starting it again is avoided. Emptying the
        // text then makes the typed keys replace the old value instead of adding to it.
        if (!field->isEditing()) field->beginEditing();
        field->replaceEditedText("");
        for (char c : text) {
            const std::string s(1, c);
            app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, 0, 0, false, window.get()));
        }
        // Posting only queues the events; the typed characters and Return are handled, in that
        // order, during the run that follows.
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, "\r", "\r", 0, 36, false, window.get()));
        app->runFor(0.1);
        endStep();
    }
    std::unique_ptr<kit::Window> window;
};

TEST_F(CanvasSizeRealLoopTest, ARefusedWidthShowsTheCanvasValueAgain) {
    struct Case {
        const char* what;
        bool pages;
        const char* typed;
    };
    const Case cases[] = {
        {"no pages, in a canvas measured in pages", true, "0"},
        {"no width, in a canvas measured in units", false, "0"},
        {"no pages named, in a canvas measured in units", false, "0 pages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZDModel* m = canvases[0];
        m->setCanvasSizeIsMeasuredInPages(true, nullptr);
        m->setHorizontalPages(1, 1, nullptr);
        if (!c.pages) inUnits(m, {300, 400});
        undo()->removeAllActions();
        inspect({m});
        // Made once, after the first inspection, and kept for the later cases, as the group's view
        // is handed over to it.
        if (!window) {
            window = std::make_unique<kit::Window>(draw::Rect{100, 100, 320, 700});
            window->setContentView(group->takeView());
            window->makeKeyAndOrderFront();
            app->runFor(0.05);
        }
        // Taken from the field rather than spelled out, since it is a page count in one case and a
        // distance in the others.
        const std::string shown = pane->widthField->stringValue();
        const draw::Rect before = m->finiteCanvasRect();
        const int beeps = app->beepCount();
        typeAndReturn(pane->widthField, c.typed);
        // At least one beep, because either the field or the pane may be the one to refuse.
        EXPECT_GE(app->beepCount(), beeps + 1);
        EXPECT_EQ(pane->widthField->stringValue(), shown) << "the canvas's value again";
        EXPECT_EQ(m->finiteCanvasRect(), before);
        EXPECT_EQ(m->horizontalPages(), 1);
        EXPECT_FALSE(undo()->canUndo()) << "no step";
        // Leftover events would otherwise be delivered during the next case's run and mix with its
        // typing.
        app->discardEventsMatchingMask(kit::EventMasks::Any);
    }
}

}  // namespace
