// The selection kept around each outermost undo group (undo brings back the
// one before, redo the one after, knobs included; a group that recorded
// nothing leaves no step), what a selection change does to crop editing and
// the active layer, and several selected line points dragged together.

#include "support/CanvasHost.h"

#include <cmath>
#include <functional>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "canvas/ZDSelectionRestorer.h"
#include "draw/Targets.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Menu.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/Workspace.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;

namespace {

using SelectionState = WindowAreaCanvasHostTest;

// Raw pointers in selection order, so a test can compare the whole selection with one vector
// equality. Order counts in that comparison, and the pointers own nothing: the graphics must be
// kept alive by the canvas or by the test's own shared pointers.
std::vector<Graphic*> selected(ZDSelection* sel) {
    std::vector<Graphic*> out;
    for (const auto& g : sel->selectedGraphics()) out.push_back(g.get());
    return out;
}

// Two recorded steps, the move of A and the delete of B, with a plain selection change between
// them. The expectations walk back through both steps and forward again, so each step must carry
// its own selection for before and after.
TEST_F(SelectionState, UndoBringsBackTheSelectionFromBeforeEachChangeAndRedoTheOneAfter) {
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 300, 100);
    endTurn();
    // The turn is ended first so that a group still open from the setup closes, and then it is
    // dropped with the rest. The undo calls below therefore meet only the steps made by the
    // gestures.
    undo->removeAllActions();
    dragPath({120, 120}, {{140, 130}, {160, 140}});  // selects A and moves it
    ASSERT_EQ(undo->undoActionName(), "Move");
    // Selecting B is no step of its own: the second undo below already takes back the move of A,
    // not this click.
    click({320, 120});
    ASSERT_EQ(selected(sel), (std::vector<Graphic*>{b.get()}));
    key(127);  // Delete B
    ASSERT_EQ(b->layer(), nullptr);
    EXPECT_TRUE(sel->isEmpty());
    undo->undo();
    // B was selected when the delete began, so it comes back both on its layer and in the
    // selection.
    EXPECT_EQ(selected(sel), (std::vector<Graphic*>{b.get()}));
    undo->undo();
    // The press of the drag had already selected A when the move began recording, so A is expected
    // here and not an empty selection.
    EXPECT_EQ(selected(sel), (std::vector<Graphic*>{a.get()}));  // as the drag began
    EXPECT_EQ(a->frame().origin, (draw::Point{100, 100}));
    undo->redo();
    EXPECT_EQ(selected(sel), (std::vector<Graphic*>{a.get()}));
    undo->redo();
    EXPECT_TRUE(sel->isEmpty());  // after the delete
}

// Covers an explicit empty group and a press with no effect. Either would show up in two ways if
// it were recorded: as a deeper undo stack, or as a lost redo stack, because a new step normally
// discards what could be redone.
TEST_F(SelectionState, AGroupThatRecordsNothingLeavesNoStepAndKeepsTheRedoStack) {
    auto a = addBox(canvas, 100, 100);
    endTurn();
    undo->removeAllActions();
    a->setBounds({0, 0, 10, 10}, undo);
    endTurn();
    undo->undo();
    ASSERT_TRUE(undo->canRedo());
    // Taken after the undo, so it is the depth that goes with the pending redo and not the one
    // right after the change of bounds.
    const std::size_t depth = undo->undoStackDepth();
    undo->beginUndoGrouping();
    undo->endUndoGrouping();
    // The undo has put the box back at 100, 100, so this press lands on the box and not on empty
    // canvas.
    click({120, 120});  // a press that changes nothing
    EXPECT_EQ(undo->undoStackDepth(), depth);
    EXPECT_TRUE(undo->canRedo());
}

// The selection before the step belongs to the moment the outermost group opens, the one after to
// its close. The knob is selected between the two, so undo must give the line without a knob and
// redo the line with it.
TEST_F(SelectionState, NestedGroupsKeepOneSelectionAndSelectedKnobsComeBackOnRedo) {
    auto line = LineGraphic::lineWithPoints({{100, 300}, {200, 300}, {300, 300}});
    canvas->addGraphic(line, nullptr);
    sel->clearAndSelectGraphic(line);
    endTurn();
    undo->removeAllActions();
    // An automatic group still open would be the outermost one and would make the two explicit
    // groups below merely inner ones. The level of 0 proves that they start from nothing.
    undo->endAutomaticGroupIfOpen();
    ASSERT_EQ(undo->groupingLevel(), 0);
    undo->beginUndoGrouping();
    undo->beginUndoGrouping();
    // The first number of a knob of a line counts its points from 1, so this is the third point,
    // at 300, 300, the one that the next statement moves down to 350.
    sel->setSelectedKnob({3, 1});
    line->setPoints({{100, 300}, {200, 300}, {300, 350}}, undo);
    undo->endUndoGrouping();
    undo->endUndoGrouping();
    undo->setActionName("Reshape");
    undo->endAutomaticGroupIfOpen();  // the end of the turn closes the outermost group
    // Emptied before the undo, and again before the redo, so that whatever is found selected
    // afterwards was put there by the undo manager's step and is not left over.
    sel->clearSelection();
    undo->undo();
    EXPECT_EQ(selected(sel), (std::vector<Graphic*>{line.get()}));
    // No knob was selected when the outer group opened. A selection taken at the inner group or at
    // the change of points could have brought the knob back here.
    EXPECT_TRUE(sel->selectedKnobs().empty());
    sel->clearSelection();
    undo->redo();
    EXPECT_EQ(selected(sel), (std::vector<Graphic*>{line.get()}));
    EXPECT_EQ(sel->selectedKnobs(), (std::vector<ZDKnobRef>{{3, 1}}));
    undo->undo();
    EXPECT_EQ(undo->redoStackDepth(), 1u);  // the nested group was one step
}

// The same step is undone twice, once in presentation mode and once outside it. The first leaves B
// selected; the second brings back A, which shows that the step still held its selection and that
// the mode only kept it from being applied.
TEST_F(SelectionState, AnUndoWhileAnotherCanvasIsShownOrInPresentationLeavesTheSelection) {
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 300, 100);
    endTurn();
    undo->removeAllActions();
    sel->clearAndSelectGraphic(a);
    a->setBounds({0, 0, 10, 10}, undo);
    endTurn();
    // Moves the selection off A without recording a step, so that a restored A can be told apart
    // from an untouched selection.
    sel->clearAndSelectGraphic(b);
    gv->setPresentationMode(true);
    undo->undo();
    EXPECT_EQ(selected(sel), (std::vector<Graphic*>{b.get()}));
    gv->setPresentationMode(false);
    // Redo puts the step back on the undo stack, so the next undo runs the very same step, now
    // with presentation mode off.
    undo->redo();
    undo->undo();
    EXPECT_EQ(selected(sel), (std::vector<Graphic*>{a.get()}));
}

// Works on a bare model and selection, without a view or an undo manager. The restorer copies what
// is selected when it is built; changes to the canvas and the selection after that point are what
// the restore has to cope with.
TEST(CanvasSelectionRestorer, KeepsTheGraphicsStillOnACanvasAndTheKnobsInOrder) {
    auto model = ZDModel::makeModel();
    ZDModel& canvas = *model;
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    canvas.addGraphic(a, nullptr);
    canvas.addGraphic(b, nullptr);
    ZDSelection sel(&canvas);
    sel.selectGraphics({a, b});
    sel.setSelectedKnob({2, 1});
    // The second argument adds to the selected knobs; without it the call would replace the knob
    // chosen just before.
    sel.setSelectedKnob({1, 1}, true);
    const ZDSelectionRestorer r(sel);
    EXPECT_EQ(r.model(), &canvas);
    // The local shared pointer keeps B alive after this, so the restorer has to notice that B has
    // left the canvas, not that it is gone from memory.
    canvas.removeGraphics({b.get()}, nullptr);
    sel.clearSelection();
    r.restoreSelection(sel);
    ASSERT_EQ(sel.count(), 1u);
    EXPECT_EQ(sel.selectedGraphics().front(), a);
    // The order is that of selecting, 2 before 1, not a sorted one. The knobs stay although one of
    // the two graphics was dropped.
    EXPECT_EQ(sel.selectedKnobs(), (std::vector<ZDKnobRef>{{2, 1}, {1, 1}}));
}

// Runs the same selection three times: with the default off, with it on while the graphic is being
// created, and with it on alone. Only the last may move the active layer from the first layer to
// the one that holds the graphic.
TEST_F(SelectionState, SelectingAGraphicMakesItsLayerActiveWhenTheDefaultIsOn) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    auto other = canvas->addLayerAtCombinedIndex(1, nullptr);
    ZDLayer* first = canvas->layers().front().get();
    // Starts from the layer that does not hold the graphic; otherwise a switch to the graphic's
    // layer would change nothing that could be seen.
    canvas->setActiveLayer(first);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 50, 40});
    other->addGraphic(a, nullptr);
    defaults.setBool(ZDChangeActiveLayerOnSelectionKey, false);
    sel->clearAndSelectGraphic(a);
    EXPECT_EQ(canvas->activeLayer(), first);
    // Selecting the graphic again has to be a real change of selection, so it is deselected
    // between the attempts.
    sel->clearSelection();
    defaults.setBool(ZDChangeActiveLayerOnSelectionKey, true);
    gv->directEditing().beginCreatingGraphic(a.get());  // the graphic a tool is making does not
    sel->clearAndSelectGraphic(a);
    EXPECT_EQ(canvas->activeLayer(), first);
    gv->directEditing().endCreatingGraphic();
    sel->clearSelection();
    sel->clearAndSelectGraphic(a);
    EXPECT_EQ(canvas->activeLayer(), other.get());
    // The layer and the graphic were added with a null undo manager, so a step found here could
    // only come from selecting or from the switch of layer.
    EXPECT_FALSE(undo->canUndo());  // no undo
    // The Layer menu's item shows and switches the setting.
    kit::MenuItem item("Selecting Makes Layer Active", kit::Selector("toggleChangeActiveLayerOnSelection:"), "");
    // Validation does two jobs: it returns whether the item is enabled and sets the check mark
    // from the current default. The mark is not live, so the item has to be validated again after
    // the toggle before its state is read.
    EXPECT_TRUE(gv->validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::On);
    gv->toggleChangeActiveLayerOnSelection(&item);
    EXPECT_FALSE(GraphicView::changesActiveLayerOnSelection());
    gv->validateMenuItem(item);
    EXPECT_EQ(item.state(), kit::ControlState::Off);
    // The standard defaults are shared by the whole process. Left in place, the value would decide
    // which layer becomes active in tests that run later.
    defaults.removeObjectForKey(ZDChangeActiveLayerOnSelectionKey);
}

// Each selection change is tried while crop editing is running, and crop editing is started anew
// after a change that ended it. Only a selection of exactly the cropped graphic may keep it going.
TEST_F(SelectionState, CropEditingEndsOnAnySelectionChangeButToItsGraphicAlone) {
    auto box = addBox(canvas, 100, 100);
    auto other = addBox(canvas, 300, 100);
    draw::BitmapOptions options;
    auto bitmap = draw::BitmapTarget::create({20, 20}, options);
    ASSERT_TRUE(bitmap);
    auto* solid = static_cast<SolidGraphic*>(box.get());
    // The box gets a small image fill, as cropping works on the image of a fill. The null undo
    // manager keeps this setup from being recorded.
    solid->setImageFill(std::make_shared<ImageFill>(ImageReference::referenceWithImage(*(*bitmap)->makeImage()), ImageFill::Natural),
                        nullptr);
    sel->clearAndSelectGraphic(box);
    gv->editCropping(nullptr);
    ASSERT_EQ(gv->directEditing().cropEditingGraphic(), solid);
    sel->clearAndSelectGraphic(box);  // the same alone: kept
    EXPECT_EQ(gv->directEditing().cropEditingGraphic(), solid);
    // This call adds to the selection, so the cropped box is still selected here. Being selected
    // is not enough; it has to be the only one.
    sel->selectGraphics({other});  // both: ends
    EXPECT_EQ(gv->directEditing().cropEditingGraphic(), nullptr);
    sel->clearAndSelectGraphic(box);
    gv->editCropping(nullptr);
    ASSERT_EQ(gv->directEditing().cropEditingGraphic(), solid);
    sel->clearSelection();  // nothing: ends (it is no canvas background)
    EXPECT_EQ(gv->directEditing().cropEditingGraphic(), nullptr);
}

// Text editing follows the selection through the same four kinds of change, one per row of the
// table. Every row starts from a fresh editor on A, so the rows do not depend on each other.
TEST_F(SelectionState, SelectingAnotherGraphicWhileTextIsEditedEndsEditingAndTheEditedOneKeepsIt) {
    auto a = addBox(canvas, 100, 100, "A");
    auto b = addBox(canvas, 300, 100, "B");
    auto edit = [&] {
        sel->clearAndSelectGraphic(a);
        gv->editTextArea(static_cast<SolidGraphic&>(*a).textArea());
        // A fatal assertion inside a lambda returns from the lambda only. If editing did not
        // start, the row would still run and its own expectations would be judged against that
        // state.
        ASSERT_EQ(gv->editingGraphic(), a.get());
    };
    struct Case {
        const char* change;
        std::function<void()> apply;
        // Also the expected state of the editor view: the edited graphic and its view must be
        // present together or absent together.
        bool keepsEditing;
    };
    const Case cases[] = {
        {"the edited graphic selected again", [&] { sel->clearAndSelectGraphic(a); }, true},
        {"another graphic alone (the sidebar's way)", [&] { sel->clearAndSelectGraphic(b); }, false},
        {"another graphic added", [&] { sel->selectGraphics({b}); }, false},
        {"nothing selected", [&] { sel->clearSelection(); }, false},
    };
    for (const Case& c : cases) {
        edit();
        c.apply();
        EXPECT_EQ(gv->editingGraphic() != nullptr, c.keepsEditing) << c.change;
        EXPECT_EQ(gv->editorView() != nullptr, c.keepsEditing) << c.change;
        // Needed after the row that keeps editing, so that its editor does not run on into the
        // next row. In the other rows editing is already over.
        gv->endEditing();
    }
}

// Goes through four situations in turn on the same two layers, with A on the added layer and B on
// the first. Each part undoes its change of the layer before the next begins, since a layer left
// hidden or locked would spoil what follows.
TEST_F(SelectionState, HidingOrLockingALayerEndsEditingOnItAndDeselectsItsGraphics) {
    auto other = canvas->addLayerAtCombinedIndex(1, nullptr);
    ZDLayer* first = canvas->layers().front().get();
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 50, 40});
    other->addGraphic(a, nullptr);
    auto b = addBox(canvas, 300, 100, "B");
    // The later parts depend on the two graphics being on different layers, and addBox is not told
    // which layer to use, so this is checked at the start.
    ASSERT_EQ(b->layer(), first);
    auto* text = static_cast<SolidGraphic&>(*a).textArea();
    ASSERT_NE(text, nullptr);

    // Hidden while its graphic is edited: the editor closes and nothing on
    // the layer stays selected, so Delete cannot remove what is not shown.
    sel->clearAndSelectGraphic(a);
    gv->editTextArea(text);
    ASSERT_EQ(gv->editingGraphic(), a.get());
    other->setIsVisible(false, undo);
    EXPECT_EQ(gv->editorView(), nullptr);
    EXPECT_TRUE(sel->isEmpty());
    // The key goes to a canvas with nothing selected. Were A still selected, this Delete would
    // take it off its layer although it is not visible.
    key(127);
    EXPECT_EQ(a->layer(), other.get()) << "Delete removed a hidden graphic";
    other->setIsVisible(true, undo);

    // Locked with graphics of two layers selected: only the other layer's stay.
    sel->clearAndSelectGraphic(a);
    // Adds B to A, so the selection spans both layers when one of them is locked.
    sel->selectGraphics({b});
    other->setIsLocked(true, undo);
    EXPECT_EQ(selected(sel), (std::vector<Graphic*>{b.get()}));
    other->setIsLocked(false, undo);

    // Another layer hidden: the edited graphic stays edited and selected.
    sel->clearAndSelectGraphic(b);
    gv->editTextArea(static_cast<SolidGraphic&>(*b).textArea());
    other->setIsVisible(false, undo);
    EXPECT_EQ(gv->editingGraphic(), b.get());
    EXPECT_EQ(selected(sel), (std::vector<Graphic*>{b.get()}));
    gv->endEditing();
    other->setIsVisible(true, undo);

    // Shown and unlocked again: the editor of its graphic takes typing again.
    sel->clearAndSelectGraphic(a);
    gv->editTextArea(text);
    // Puts the editor by hand into the state of one that refuses typing, while its layer is in
    // fact visible and unlocked.
    gv->editorView()->setEditable(false);
    // Printing has nothing to do with editing. That is the point: a change of the layer makes the
    // view look at the layer's state afresh, and the editor becomes editable again.
    other->setIsPrintable(false, undo);  // any change of the layer
    EXPECT_TRUE(gv->editorView()->isEditable());
    gv->endEditing();
}

// Only a change of what a layer shows redraws the whole canvas; a new name,
// lock or printing setting leaves the drawing alone (a deselected graphic
// redraws itself). In presentation mode nothing leaves the selection.
TEST_F(SelectionState, OnlyALayerChangeOfWhatItShowsRedrawsTheWholeCanvas) {
    auto other = canvas->addLayerAtCombinedIndex(1, nullptr);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 50, 40});
    other->addGraphic(a, nullptr);
    auto b = addBox(canvas, 300, 100, "B");
    endTurn();
    // True only if one single dirty rectangle covers the visible area. Smaller ones, such as those
    // of a graphic that redraws when it is deselected, do not count, even if together they covered
    // much of the view.
    auto wholeViewRedrawn = [&] {
        for (const draw::Rect& d : gv->dirtyRects())
            if (draw::containsRect(d, gv->visibleRect())) return true;
        return false;
    };
    struct Case {
        const char* change;
        bool presentation;
        std::function<void()> apply;
        bool redrawsAll;
        bool keepsSelection;
    };
    // The two results are independent, and the rows show all four combinations: a lock deselects
    // without a full redraw, an artboard change redraws and keeps the selection, hiding does both,
    // and a new name does neither. The last name differs from the first so that it is a real
    // change again.
    const std::vector<Case> cases = {
        {"rename", false, [&] { other->setName("Renamed", undo); }, false, true},
        {"printing off", false, [&] { other->setIsPrintable(false, undo); }, false, true},
        {"lock", false, [&] { other->setIsLocked(true, undo); }, false, false},
        {"hide", false, [&] { other->setIsVisible(false, undo); }, true, false},
        {"artboard plane", false, [&] { other->setIsArtboardLayer(true, undo); }, true, true},
        {"hide in presentation", true, [&] { other->setIsVisible(false, undo); }, true, true},
        {"rename in presentation", true, [&] { other->setName("Shown", undo); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // The layer is one object for all rows, so what an earlier row hid, locked or made an
        // artboard layer is put back first, with a null undo manager. A hidden or locked layer
        // would otherwise disturb the selection made below.
        other->setIsVisible(true, nullptr);
        other->setIsLocked(false, nullptr);
        other->setIsArtboardLayer(false, nullptr);
        gv->setPresentationMode(c.presentation);
        sel->clearAndSelectGraphic(a);
        endTurn();
        // Must come after the reset, the change of mode and the selecting, which can all ask for
        // drawing. From here on the dirty rectangles are those of the row's change alone.
        gv->setNeedsDisplay(false);
        c.apply();
        EXPECT_EQ(wholeViewRedrawn(), c.redrawsAll);
        EXPECT_EQ(sel->graphicIsSelected(a.get()), c.keepsSelection);
        gv->setPresentationMode(false);
    }
    ASSERT_EQ(b->layer(), canvas->layers().front().get());
}

using LinePoints = WindowAreaCanvasHostTest;
using LinePoints = WindowAreaCanvasHostTest;

// Selects two inner points of four and drags one of them. The offset is that of the pointer from
// press to release, 317 - 300 = 17 and 333 - 300 = 33, and both selected points receive it while
// the ends stay.
TEST_F(LinePoints, ShiftClickAddsAKnobAndADragMovesEverySelectedPointByTheSameOffset) {
    auto line = LineGraphic::lineWithPoints({{100, 300}, {200, 300}, {300, 300}, {400, 300}});
    canvas->addGraphic(line, nullptr);
    sel->clearAndSelectGraphic(line);
    endTurn();
    undo->removeAllActions();
    click({200, 300});
    click({300, 300}, kit::EventModifierFlags::Shift);
    ASSERT_EQ(sel->selectedKnobs(), (std::vector<ZDKnobRef>{{2, 1}, {3, 1}}));
    // A plain press on a selected knob keeps both; off the grid, no guides.
    dragPath({300, 300}, {{310, 320}, {317, 333}});
    // The point that was not under the pointer: 200 + 17 = 217 and 300 + 33 = 333.
    EXPECT_EQ(line->points()[1], (draw::Point{217, 333}));
    EXPECT_EQ(line->points()[2], (draw::Point{317, 333}));
    EXPECT_EQ(line->points()[0], (draw::Point{100, 300}));
    EXPECT_EQ(undo->undoActionName(), "Reshape");
    undo->undo();
    EXPECT_EQ(line->points()[1], (draw::Point{200, 300}));
    EXPECT_EQ(line->points()[2], (draw::Point{300, 300}));
    // The knobs were selected before the drag began, so they belong to the selection from before
    // the step and survive its undo.
    EXPECT_EQ(sel->selectedKnobs(), (std::vector<ZDKnobRef>{{2, 1}, {3, 1}}));
}

// The same drag is made twice, with smart guides on and then off, so the guides are the only
// difference between the two results.
TEST_F(LinePoints, ASinglePointSnapsToTheEdgeOfAGraphicNearbyWhileSmartGuidesAreOn) {
    auto box = addBox(canvas, 250, 100);  // left edge at x = 250
    auto line = LineGraphic::lineWithPoints({{100, 300}, {200, 300}, {300, 300}});
    canvas->addGraphic(line, nullptr);
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
    sel->clearAndSelectGraphic(line);
    endTurn();
    undo->removeAllActions();
    dragPath({200, 300}, {{230, 380}, {252, 390}});
    // The pointer stops at x = 252, 2 points from the edge, and the point is pulled to 250. Its y
    // stays at 390, since the axes snap separately.
    EXPECT_EQ(line->points()[1], (draw::Point{250, 390}));
    undo->undo();
    // Fatal, because the second drag has to press exactly where the knob was; with the point
    // elsewhere it would not take hold of it.
    ASSERT_EQ(line->points()[1], (draw::Point{200, 300}));
    canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);
    dragPath({200, 300}, {{230, 380}, {252, 390}});
    EXPECT_EQ(line->points()[1], (draw::Point{252, 390}));
}

using Gestures = WindowAreaCanvasHostTest;

// The gesture arrives as small increments, and snapping applies to the angle shown, not to the
// running total. Each step therefore checks the total of the turns so far, even after an earlier
// step has snapped.
TEST_F(Gestures, ARotationGestureSnapsWithinADegreeToZeroAndToAnotherGraphicsRotation) {
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 300, 100);
    b->setRotation(30, nullptr);
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
    sel->clearAndSelectGraphic(a);
    endTurn();
    undo->removeAllActions();
    auto turn = [&](double degrees) {
        kit::Event r = kit::Event::other(kit::EventType::Rotate);
        r.rotation = -degrees;  // the canvas turns the other way
        gv->rotate(r);
    };
    struct Step {
        // The increment sent by one event. The expected value beside it is the angle after all
        // events up to this one.
        double by;
        double expected;
    };
    // Cumulative: 0.5 snaps to 0, 29.4 to B's 30, 33 stays, 359.5 does not snap.
    for (const Step& st : {Step{0.5, 0}, Step{28.9, 30}, Step{3.6, 33}, Step{326.5, 359.5}}) {
        // Were increments added to the snapped angle, 0 + 28.9 would be 1.1 degrees away from 30
        // and would not snap, and 30 + 3.6 would give 33.6. The raw total gives 29.4 and then 33.
        turn(st.by);
        EXPECT_NEAR(a->rotation(), st.expected, 1e-9) << st.by;
    }
    gv->endGesture(kit::Event::other(kit::EventType::EndGesture));
    EXPECT_EQ(undo->undoActionName(), "Rotation");
}

// Two graphics turned alike start a rotation from their shared turn, as
// their frame shows it: turned back by 29.5 they snap to 0 together.
TEST_F(Gestures, GraphicsTurnedAlikeStartARotationFromTheirTurn) {
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 300, 100);
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
    struct Case {
        double second;
        double starting;
    };
    // Both at 30 share a turn, so the start is 30. With 30 and 45 there is no shared turn and the
    // start is 0.
    for (const Case c : {Case{30, 30}, Case{45, 0}}) {
        SCOPED_TRACE(c.second);
        a->setRotation(30, nullptr);
        b->setRotation(c.second, nullptr);
        sel->clearAndSelectGraphic(a);
        sel->selectGraphics({b});
        endTurn();
        EXPECT_EQ(gv->directEditing().startingRotationWithGraphics(gv->unlockedSelectedGraphics()), c.starting);
    }
    // The last row left B at 45. Both are still selected, and at 30 they share a turn again.
    b->setRotation(30, nullptr);
    endTurn();
    undo->removeAllActions();
    kit::Event r = kit::Event::other(kit::EventType::Rotate);
    // The total becomes 30 - 29.5 = 0.5, within a degree of 0, so the graphics end at 0. Counted
    // from 0 instead, the gesture would stand at -29.5, far from that snap, and leave them at 0.5.
    r.rotation = 29.5;  // back toward 0 on the canvas
    gv->rotate(r);
    gv->endGesture(kit::Event::other(kit::EventType::EndGesture));
    // The remainder by 360 makes 0 and a full 360 count as the same angle, so the check does not
    // depend on which of the two is stored.
    EXPECT_NEAR(std::remainder(a->rotation(), 360), 0, 1e-9);
    EXPECT_NEAR(std::remainder(b->rotation(), 360), 0, 1e-9);
    EXPECT_EQ(undo->undoActionName(), "Rotation");
}

TEST_F(Gestures, ARotationGestureTurnsAGroupByItsTotalOnceAndUndoesInOneStep) {
    // A group keeps no angle: the steps of the gesture must not add up, and
    // its end records the whole turn.
    canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 250, 100);
    auto group = Group::groupGraphics({a, b}, nullptr);
    ASSERT_TRUE(group);
    sel->clearAndSelectGraphic(group);
    endTurn();
    undo->removeAllActions();
    const draw::Point aCentre = a->center(), bCentre = b->center();
    // Three steps of 30 make 90. If each step turned the group by the total so far, on top of the
    // turns already applied, the result would be 30 + 60 + 90 = 180.
    for (double by : {30.0, 30.0, 30.0}) {
        kit::Event r = kit::Event::other(kit::EventType::Rotate);
        r.rotation = -by;
        gv->rotate(r);
    }
    gv->endGesture(kit::Event::other(kit::EventType::EndGesture));
    EXPECT_NEAR(a->rotation(), 90, 1e-9);
    EXPECT_NEAR(b->rotation(), 90, 1e-9);
    // The two centres swapped sides about the group's old centre, a quarter turn apart.
    const double half = (bCentre.x - aCentre.x) / 2;
    // A turn keeps distances, so the centres must be as far apart as before, and twice the half is
    // that old distance. Equal x in the next check then puts one box above the other.
    EXPECT_NEAR(std::hypot(a->center().x - b->center().x, a->center().y - b->center().y), 2 * half, 1e-6);
    EXPECT_NEAR(a->center().x, b->center().x, 1e-6);
    EXPECT_EQ(undo->undoActionName(), "Rotation");
    // One undo must bring back both the angles and the places, though three events changed them.
    undo->undo();
    EXPECT_NEAR(a->rotation(), 0, 1e-9);
    EXPECT_NEAR(a->center().x, aCentre.x, 1e-6);
    EXPECT_NEAR(a->center().y, aCentre.y, 1e-6);
    EXPECT_NEAR(b->center().x, bCentre.x, 1e-6);
    EXPECT_NEAR(b->center().y, bCentre.y, 1e-6);
}

namespace {

// Sends one rotation event. The degrees are the increment since the previous event, and a positive
// value raises the rotation of the graphics. A gesture is made of Began, any number of Changed and
// an Ended, which may carry 0 so that it only closes the gesture.
void turnBy(GraphicView* gv, double degrees, unsigned phase = kit::EventPhase::Changed) {
    kit::Event r = kit::Event::other(kit::EventType::Rotate);
    r.rotation = -degrees;  // the canvas turns the other way
    r.phase = phase;
    gv->rotate(r);
}

}  // namespace

// Two selected graphics turn together about their common centre, as one
// group, from the rotation of the view's group of the selection.
TEST_F(Gestures, ARotationGestureTurnsSeveralGraphicsTogetherAsOneGroup) {
    canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 300, 100);
    sel->clearAndSelectGraphics({a, b});
    endTurn();
    undo->removeAllActions();
    const draw::Point aCentre = a->center(), bCentre = b->center();
    // Halfway between the two centres. The turn should happen about this point, so it must be
    // worked out before the first event moves anything.
    const draw::Point middle{(aCentre.x + bCentre.x) / 2, (aCentre.y + bCentre.y) / 2};
    turnBy(gv, 45, kit::EventPhase::Began);
    turnBy(gv, 45);
    EXPECT_TRUE(gv->directEditing().isRotating());
    // The group exists only while the gesture runs and holds both selected graphics. After the
    // Ended event it must be gone, or the graphics would stay tied to a finished gesture.
    ASSERT_NE(gv->directEditing().temporaryActionGroup(), nullptr);
    EXPECT_EQ(gv->directEditing().temporaryActionGroup()->graphics().size(), 2u);
    turnBy(gv, 0, kit::EventPhase::Ended);
    EXPECT_FALSE(gv->directEditing().isRotating());
    EXPECT_EQ(gv->directEditing().temporaryActionGroup(), nullptr);
    EXPECT_NEAR(a->rotation(), 90, 1e-9);
    EXPECT_NEAR(b->rotation(), 90, 1e-9);
    // A quarter turn about the common centre: side by side becomes one above the other.
    EXPECT_NEAR(a->center().x, middle.x, 1e-6);
    EXPECT_NEAR(b->center().x, middle.x, 1e-6);
    // The old horizontal distance has become the vertical one. The absolute value leaves open
    // which of the two ends up on top.
    EXPECT_NEAR(std::fabs(a->center().y - b->center().y), bCentre.x - aCentre.x, 1e-6);
    EXPECT_EQ(undo->undoActionName(), "Rotation");
    undo->undo();
    EXPECT_NEAR(a->rotation(), 0, 1e-9);
    EXPECT_NEAR(a->center().x, aCentre.x, 1e-6);
    EXPECT_NEAR(b->center().x, bCentre.x, 1e-6);
    EXPECT_NEAR(b->center().y, bCentre.y, 1e-6);
}

TEST_F(Gestures, ARotatedLabelEndsWithRotationTypeFour) {
    auto line = LineGraphic::lineWithPoints({{100, 300}, {400, 300}});
    canvas->addGraphic(line, nullptr);
    Graphic* label = gv->directEditing().addLabelToLine(*line);
    ASSERT_TRUE(label && label->labelConnection());
    // A gesture begun while text is edited turns nothing, so an editor opened for the new label
    // has to be closed before the rotation starts.
    gv->endEditing();
    sel->clearAndSelectGraphic(label->shared_from_this());
    endTurn();
    // Without this check the last expectation could pass on a label that had the type from the
    // start, and would say nothing about the gesture.
    ASSERT_NE(label->labelConnection()->rotationType(), 4);
    turnBy(gv, 20, kit::EventPhase::Began);
    turnBy(gv, 0, kit::EventPhase::Ended);
    EXPECT_EQ(label->labelConnection()->rotationType(), 4);
}

// Nothing turns in presentation mode, nor in a gesture begun while text is
// edited (to its end, even once editing stops).
TEST_F(Gestures, ARotationGestureDoesNothingWhilePresentingOrBegunWhileEditing) {
    auto a = addBox(canvas, 100, 100, "Hi");
    sel->clearAndSelectGraphic(a);
    endTurn();
    gv->setPresentationMode(true);
    turnBy(gv, 30, kit::EventPhase::Began);
    turnBy(gv, 30, kit::EventPhase::Ended);
    gv->setPresentationMode(false);
    EXPECT_NEAR(a->rotation(), 0, 1e-9);
    sel->clearAndSelectGraphic(a);
    gv->editTextArea(static_cast<SolidGraphic&>(*a).textArea());
    ASSERT_NE(gv->editorView(), nullptr);
    // Whether a gesture may turn anything is decided at its Began event. Editing ends right after
    // this, yet the Changed event that follows still belongs to the refused gesture.
    turnBy(gv, 30, kit::EventPhase::Began);
    gv->endEditing();
    // Selected again so that the missing turn cannot be put down to an empty selection.
    sel->clearAndSelectGraphic(a);
    turnBy(gv, 30);
    EXPECT_NEAR(a->rotation(), 0, 1e-9);
    EXPECT_FALSE(gv->directEditing().isRotating());
    turnBy(gv, 0, kit::EventPhase::Ended);
    turnBy(gv, 30, kit::EventPhase::Began);
    // Exactly 30: the refused turns were not saved up and added to the new gesture.
    EXPECT_NEAR(a->rotation(), 30, 1e-9) << "the next gesture turns";
    turnBy(gv, 0, kit::EventPhase::Ended);
}

TEST_F(LinePoints, TheBarKnobOfAnOrthogonalLineMovesTheBarAsOneStepAndCommandMakesItAutomatic) {
    auto line = LineGraphic::lineWithPoints({{100, 300}, {500, 400}});
    line->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
    canvas->addGraphic(line, nullptr);
    sel->clearAndSelectGraphic(line);
    endTurn();
    undo->removeAllActions();
    const draw::Point bar = line->orthogonalBarPoint();
    // The automatic position is the middle: (100 + 500) / 2 = 300 across and (300 + 400) / 2 = 350
    // down.
    ASSERT_EQ(bar, (draw::Point{300, 350}));
    dragPath(bar, {{350, 360}, {400, 380}});
    // The position is a fraction of the horizontal span, (400 - 100) / (500 - 100) = 0.75. The
    // vertical part of the drag has no influence.
    EXPECT_NEAR(line->orthogonalBarPosition(), 0.75, 1e-9);
    EXPECT_EQ(undo->undoActionName(), "Bar Adjustment");
    undo->undo();
    // Undo goes back to the automatic state itself, not to a fixed position of one half that would
    // look the same on the canvas.
    EXPECT_TRUE(line->isAutomaticBarPosition());
    undo->redo();
    EXPECT_NEAR(line->orthogonalBarPosition(), 0.75, 1e-9);
    // A click that moves nothing leaves no step; Command-click puts it back.
    const std::size_t depth = undo->undoStackDepth();
    click(line->orthogonalBarPoint());
    EXPECT_EQ(undo->undoStackDepth(), depth);
    click(line->orthogonalBarPoint(), kit::EventModifierFlags::Command);
    EXPECT_TRUE(line->isAutomaticBarPosition());
}

// The span of 400 has its thirds at about 233.3 and 366.7. Each third has one result, and the rows
// lie on both sides of these limits.
TEST_F(LinePoints, WithShiftTheBarOfAnOlderLayoutLineSnapsByThirdsOfItsSpan) {
    struct Case {
        double toX;  // where the bar is dragged, along the span 100 to 500
        double position;  // 0 the start, -1 the middle (automatic), 1 the end
    };
    // 200 is below 233.3 and gives 0, 260 and 340 lie between the limits and give -1, and 420 is
    // above 366.7 and gives 1. 700 is beyond the end of the line and still counts as the last
    // third.
    const Case cases[] = {{200, 0}, {120, 0}, {260, -1}, {340, -1}, {420, 1}, {700, 1}};
    for (const Case& c : cases) {
        auto line = LineGraphic::lineWithPoints({{100, 300}, {500, 400}});
        line->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
        line->setUseOldBezierPathLayout(true, nullptr);
        canvas->addGraphic(line, nullptr);
        sel->clearAndSelectGraphic(line);
        endTurn();
        const draw::Point bar = line->orthogonalBarPoint();
        // Goes through a point halfway and keeps the y of the bar, so only the horizontal distance
        // and the Shift key decide the result.
        dragPath(bar, {{(bar.x + c.toX) / 2, bar.y}, {c.toX, bar.y}}, kit::EventModifierFlags::Shift);
        EXPECT_EQ(line->orthogonalBarPosition(), c.position) << c.toX;
        // Every row puts a new line in the same place, so the old one has to go or it would lie
        // under the next press.
        canvas->removeGraphics({line.get()}, nullptr);
    }
}

using Badges = WindowAreaCanvasHostTest;

// The press is tracked through events, so the test looks in from the idle handler: each call notes
// whether the badge is pressed and then posts the next event. Returning true says that more has
// been posted.
TEST_F(Badges, TheActionBadgeShowsPressedExactlyWhileThePointerIsOverIt) {
    auto a = addBox(canvas, 100, 100);
    a->setLink(Link::linkWithURLString("https://example.org/"), nullptr);
    canvas->portfolio()->setLinksVisible(true, nullptr);
    endTurn();
    // The release lands on a link badge, so workspace requests go to a recorder that discards
    // them. It is not part of the fixture, so it is taken out again at the end.
    kit::testing::setWorkspaceRecorder([](const std::string&, const std::vector<std::string>&) {});
    const draw::Point badge = gv->linkDrawingBoundsInView(*a).center();
    std::vector<bool> pressed;
    int step = 0;
    app->setIdleHandler([&] {
        // Read before the next event is posted, so each entry shows the effect of the event
        // before: the press gives true, the drag 60 points away false, the return to the badge
        // true.
        pressed.push_back(gv->directEditing().linkPressedGraphic() == a.get());
        switch (step++) {
            case 0: post(kit::EventType::LeftMouseDragged, {badge.x + 60, badge.y + 60});
                return true;
            case 1: post(kit::EventType::LeftMouseDragged, {badge.x + 1, badge.y});
                return true;
            case 2: post(kit::EventType::LeftMouseUp, {badge.x + 1, badge.y});
                return true;
            default:
                return false;
        }
    });
    post(kit::EventType::LeftMouseDown, badge);
    app->processEvents();
    // The handler holds references to local variables and must not outlive them.
    app->setIdleHandler(nullptr);
    kit::testing::setWorkspaceRecorder(nullptr);
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(gv->directEditing().linkPressedGraphic(), nullptr);  // not after the release
}

using MoveTip = WindowAreaCanvasHostTest;

// The tip comes back while the pointer rests only where the graphic followed
// it exactly. In this inch document the steps are 1/64 in (1.125 pt) at
// 100 %: a box at 90 moved by 27 and 9 lands on steps; a box at 100 moved by
// 29 and 9 is rounded to 129.375 and 109.125, off the pointer, so every
// resting event recomputes a step of nothing and the tip stays hidden.
TEST_F(MoveTip, APointerHeldStillShowsTheTipAgainEveryFourthEventOnlyAfterAnUnsnappedStep) {
    struct Case {
        const char* name;
        double boxAt;
        draw::Point dragTo;
        draw::Point landed;
        std::vector<bool> shown;  // after each resting event, from the first
    };
    // With steps of 1.125, 90 + 27 = 117 is step 104 and 90 + 9 = 99 is step 88, so nothing is
    // rounded. 100 + 29 = 129 lies between steps and goes to 115 * 1.125 = 129.375, and 109 goes
    // to 97 * 1.125 = 109.125.
    const Case cases[] = {
        {"followed exactly", 90, {148, 130}, {117, 99}, {false, false, false, true}},
        {"rounded onto a step", 100, {150, 130}, {129.375, 109.125}, std::vector<bool>(8, false)},
    };
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = addBox(canvas, c.boxAt, c.boxAt);
        endTurn();
        std::vector<bool> shown;
        int step = 0;
        // The first call hides the tip and posts a periodic event, standing for a pointer at rest.
        // Each later call notes what the event before it did, until eight have been sent and the
        // ninth call releases the button.
        app->setIdleHandler([&] {
            if (step == 0) {
                tip.hide();  // as though it had been covered since the last step
            } else {
                shown.push_back(tip.isVisible());
            }
            if (step++ < 8) {
                app->postEvent(kit::Event::other(kit::EventType::Periodic));
                return true;
            }
            post(kit::EventType::LeftMouseUp, c.dragTo);
            step = 100;
            return true;
        });
        post(kit::EventType::LeftMouseDown, {120, 120});
        post(kit::EventType::LeftMouseDragged, c.dragTo);
        app->processEvents();
        app->setIdleHandler(nullptr);
        // Fatal, because the comparison below builds a range from the start of the list and would
        // read past its end if there were too few entries. More entries than expected are allowed;
        // only the first ones are compared.
        ASSERT_GE(shown.size(), c.shown.size());
        EXPECT_EQ(std::vector<bool>(shown.begin(), shown.begin() + c.shown.size()), c.shown);
        EXPECT_DOUBLE_EQ(a->frame().origin.x, c.landed.x);
        EXPECT_DOUBLE_EQ(a->frame().origin.y, c.landed.y);
        // The moved box would otherwise still lie under the press at 120, 120 in the next row.
        canvas->removeGraphics({a.get()}, nullptr);
        endTurn();
    }
}

}  // namespace
