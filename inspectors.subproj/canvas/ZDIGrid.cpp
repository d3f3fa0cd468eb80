/*
 * Builds the grid controls and keeps them in step with the grid settings of the selected writable
 * canvases. update() takes the first canvas as the reference, compares the rest with it and marks
 * differing values as mixed; the actions write the entered value to those canvases through
 * GridSettings and then name the undo step once. A canvas stores the minor spacing and a step
 * count, and the major distance shown in the pane is their product, so showing multiplies and
 * committing divides. The control pointers are null until makeBody() has run, and update() does
 * nothing before that.
 */
#include "inspectors.subproj/canvas/ZDIGrid.h"

#include <cmath>

#include "DravelShapes/GridSettings.h"
#include "DravelShapes/ZDModel.h"
#include "ZorvInspector/ZIInspector.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"

namespace {
// Any state but Off counts as on, mixed included; a sender that is not a control reads as off.
bool isOn(kit::Object* sender) {
    auto* c = dynamic_cast<kit::Control*>(sender);
    return c && c->state() != kit::ControlState::Off;
}
}  // namespace

ZDIGrid::ZDIGrid(const fnd::Value& d) : ZDDisclosableInspector(d) {
    setInspectorType(CanvasPane);
    // The refresh may come before the body has been built, a case the null test at the start of
    // update() covers.
    unitObserver_ = zdpane::refreshOnUnitChanges(*this);
}
ZDIGrid::~ZDIGrid() = default;

void ZDIGrid::registerPane() {
    ZIInspector::registerInspectorClass("ZDIGrid", [](const fnd::Value& d) { return std::make_shared<ZDIGrid>(d); });
    // The name has to match nibName(). An owner of another class fails the cast and gets no body.
    registerNib("Grid-6", [](ZDDisclosableInspector& owner) {
        auto* pane = dynamic_cast<ZDIGrid*>(&owner);
        return pane ? pane->makeBody() : nullptr;
    });
}

// addSubview() takes over the control and returns a plain pointer, so the control members own
// nothing and are good only while the view returned here lives. gridSpacingField also stands for
// the whole set: update() tests it alone to learn whether the body exists.
std::unique_ptr<kit::View> ZDIGrid::makeBody() {
    auto v = zdpane::body(168);
    zdpane::label(*v, {12, 8, 90, 20}, fnd::localizedString("Major grid:"));
    gridSpacingField = v->addSubview(std::make_unique<UnitTextField>(draw::Rect{104, 6, 90, 22}));
    gridSpacingField->allowNegativeNumbers(false);
    gridSpacingField->allowZero(false);
    actions_.wire(gridSpacingField, "gridSpacingFieldAction:", [this](kit::Object* s) { gridSpacingFieldAction(s); });
    stepsText = zdpane::label(*v, {200, 8, 40, 20}, fnd::localizedString("Steps:"));
    gridIntervalField = v->addSubview(std::make_unique<ZDTextField>(draw::Rect{240, 6, 46, 22}));
    // gridIntervalAction() tests the same range, 1 to 100, again; change both together.
    gridIntervalField->setMinimumValue(1.0);
    gridIntervalField->setMaximumValue(100.0);
    actions_.wire(gridIntervalField, "gridIntervalAction:", [this](kit::Object* s) { gridIntervalAction(s); });

    zdpane::label(*v, {12, 36, 90, 20}, fnd::localizedString("Major color:"));
    majorGridColorWell = v->addSubview(std::make_unique<ZUIColorWellPopUpButton>(draw::Rect{104, 34, 182, 22}));
    actions_.wire(majorGridColorWell,
                  "majorGridColorWellAction:", [this](kit::Object* s) { majorGridColorWellAction(s); });
    zdpane::label(*v, {12, 64, 90, 20}, fnd::localizedString("Minor color:"));
    minorGridColorWell = v->addSubview(std::make_unique<ZUIColorWellPopUpButton>(draw::Rect{104, 62, 182, 22}));
    actions_.wire(minorGridColorWell,
                  "minorGridColorWellAction:", [this](kit::Object* s) { minorGridColorWellAction(s); });

    showsGridCheckbox = zdpane::checkbox(*v, {12, 92, 130, 20}, fnd::localizedString("Show grid"));
    actions_.wire(showsGridCheckbox,
                  "showsGridCheckboxAction:", [this](kit::Object* s) { showsGridCheckboxAction(s); });
    snapsToGridCheckbox = zdpane::checkbox(*v, {150, 92, 136, 20}, fnd::localizedString("Snap to grid"));
    actions_.wire(snapsToGridCheckbox,
                  "snapsToGridCheckboxAction:", [this](kit::Object* s) { snapsToGridCheckboxAction(s); });
    gridInFrontCheckbox = zdpane::checkbox(*v, {12, 116, 130, 20}, fnd::localizedString("Grid in front"));
    actions_.wire(gridInFrontCheckbox, "gridInFrontAction:", [this](kit::Object* s) { gridInFrontAction(s); });
    printGridCheckbox = zdpane::checkbox(*v, {150, 116, 136, 20}, fnd::localizedString("Print grid"));
    actions_.wire(printGridCheckbox,
                  "printsGridCheckboxAction:", [this](kit::Object* s) { printsGridCheckboxAction(s); });
    majorMinorButton = zdpane::checkbox(*v, {12, 140, 200, 20}, fnd::localizedString("Draw major lines"));
    actions_.wire(majorMinorButton, "majorMinorButtonAction:", [this](kit::Object* s) { majorMinorButtonAction(s); });
    // Shows whether the grid does anything at all (shown or snapping); no action
    // of its own.
    snapAndShowButton = zdpane::checkbox(*v, {214, 140, 72, 20}, fnd::localizedString("Active"));
    snapAndShowButton->setEnabled(false);
    return v;
}

// ---- actions

void ZDIGrid::flagAction(kit::Object* sender, void (*set)(ZDModel&, bool, fnd::UndoManager*), const char* undo) {
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    const bool on = isOn(sender);
    // Every canvas is written with its own model's undo manager, and the last one is kept to name
    // the step after the loop. It is still null if there was no writable canvas.
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this)) {
        um = m->undoManager();
        set(*m, on, um);
    }
    zdpane::nameUndo(*this, undo, um);
}

void ZDIGrid::snapsToGridCheckboxAction(kit::Object* s) {
    // The setter is passed as a plain function pointer, so this lambda cannot capture anything;
    // the model, the state and the undo manager all arrive as arguments.
    flagAction(
        s, [](ZDModel& m, bool on, fnd::UndoManager* um) { GridSettings(m).setSnapsToGrid(on, um); },
        "Snap To Grid Change");
}
void ZDIGrid::showsGridCheckboxAction(kit::Object* s) {
    flagAction(
        s, [](ZDModel& m, bool on, fnd::UndoManager* um) { GridSettings(m).setShowsGrid(on, um); }, "Show Grid Change");
}
void ZDIGrid::gridInFrontAction(kit::Object* s) {
    flagAction(
        s, [](ZDModel& m, bool on, fnd::UndoManager* um) { GridSettings(m).setGridInFront(on, um); }, "Grid Change");
}
void ZDIGrid::printsGridCheckboxAction(kit::Object* s) {
    flagAction(
        s, [](ZDModel& m, bool on, fnd::UndoManager* um) { GridSettings(m).setPrintsGrid(on, um); }, "Grid Change");
}
void ZDIGrid::majorMinorButtonAction(kit::Object* s) {
    flagAction(
        s, [](ZDModel& m, bool on, fnd::UndoManager* um) { GridSettings(m).setDrawMajorGrid(on, um); },
        "Major Grid Change");
    update();
}

// Hiding the minor lines is not a flag: update() offers the clear colour under that title, and it
// is stored here like any other colour.
void ZDIGrid::minorGridColorWellAction(kit::Object* sender) {
    auto* well = dynamic_cast<ZUIColorWellPopUpButton*>(sender);
    updateKeyWindowAndFirstResponder(well);
    if (!well) return;
    fnd::UndoManager* um = nullptr;
    // The assignment inside the call gives the setter the canvas's undo manager and leaves it in
    // um for nameUndo().
    for (ZDModel* m : zdpane::writableModels(*this))
        GridSettings(*m).setGridColor(well->selectedColor(), um = m->undoManager());
    zdpane::nameUndo(*this, "Grid Color Change", um);
}

void ZDIGrid::majorGridColorWellAction(kit::Object* sender) {
    auto* well = dynamic_cast<ZUIColorWellPopUpButton*>(sender);
    updateKeyWindowAndFirstResponder(well);
    if (!well) return;
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this))
        GridSettings(*m).setMajorGridColor(well->selectedColor(), um = m->undoManager());
    zdpane::nameUndo(*this, "Grid Color Change", um);
}

// The field holds the distance between major lines while a canvas stores the minor spacing, so the
// entry is divided by each canvas's own step count. An entry of 72 becomes a spacing of 9 on a
// canvas with 8 steps and 18 on one with 4.
void ZDIGrid::gridSpacingFieldAction(kit::Object*) {
    if (!gridSpacingField) return;
    const std::string text = gridSpacingField->stringValue();
    // The mixed marker committed unchanged, or nothing typed: nothing to write.
    if (text == UnitTextField::MixedValues || text.empty()) return update();
    const double major = gridSpacingField->doubleValue();
    // The negated comparison refuses NaN along with zero and negative numbers; isfinite() then
    // refuses infinity.
    if (!(major > 0) || !std::isfinite(major)) return update();
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this)) {
        // A stored count below 1 is taken as 1, which keeps the division below defined.
        const int steps = std::max(1, m->gridInfo().majorGridSpacing);
        GridSettings(*m).setGridSpacing(major / steps, um = m->undoManager());
    }
    zdpane::nameUndo(*this, "Grid Spacing", um);
}

void ZDIGrid::gridIntervalAction(kit::Object*) {
    if (!gridIntervalField) return;
    const std::string text = gridIntervalField->stringValue();
    // Tested before the conversion to a number, because the mixed marker stands for several counts
    // and must not be written as one.
    if (text == UnitTextField::MixedValues || text.empty()) return update();
    const long n = gridIntervalField->intValue();
    if (n < 1 || n > 100) return update();
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this)) {
        um = m->undoManager();
        // The major distance has to be worked out before the setters run, since they replace both
        // of its factors. With a spacing of 9 and 8 steps it is 72; entering 4 then stores 4 steps
        // and a spacing of 18.
        GridSettings grid(*m);
        // The major lines keep their distance; the minor ones get denser or
        // sparser.
        const float major = float(double(std::max(1, grid.info().majorGridSpacing)) * grid.info().gridSpacing);
        // With one step there are no minor lines between the major ones, so the separate major
        // lines are switched off. Entering a higher count later does not switch them on again
        // here.
        if (n <= 1) grid.setDrawMajorGrid(false, um);
        grid.setMajorGridSpacing(int(n), um);
        grid.setGridSpacing(double(major / float(n)), um);
    }
    zdpane::nameUndo(*this, "Grid Spacing", um);
}

// ---- showing

void ZDIGrid::update() {
    if (!gridSpacingField) return;
    minorGridColorWell->setAvailableColorsAndNames(
        {{GridInfo::defaultGridColor(), fnd::localizedString("Default Minor")},
         {draw::Color::clearColor(), fnd::localizedString("Hide Minor")}});
    majorGridColorWell->setAvailableColorsAndNames(
        {{GridInfo::defaultMajorGridColor(), fnd::localizedString("Default Major")}});
    const std::vector<ZDModel*> models = zdpane::writableModels(*this);
    // Without a writable canvas the values last shown stay in the controls, which are merely
    // disabled below.
    const bool enabled = !models.empty();
    bool showsGrid = false;
    if (enabled) {
        // The first canvas supplies the values to show; the loop starts at 1 and only gathers
        // differences from it.
        const ZDModel& ref = *models.front();
        const GridInfo& g = ref.gridInfo();
        gridSpacingField->setIncrementByTinyUnits(false);
        gridSpacingField->setScale(ref.displayScale());
        const double major = g.gridSpacing * std::max(1, g.majorGridSpacing);
        bool mSteps = false, mMajor = false, mShow = false, mSnap = false, mFront = false, mPrint = false,
             mDraw = false;
        for (std::size_t i = 1; i < models.size(); ++i) {
            const GridInfo& o = models[i]->gridInfo();
            mSteps |= o.majorGridSpacing != g.majorGridSpacing;
            // The products are compared, not the spacings: 9 with 8 steps and 18 with 4 steps
            // agree on a major distance of 72, even though their steps read as mixed.
            mMajor |= o.gridSpacing * std::max(1, o.majorGridSpacing) != major;
            mShow |= o.showsGrid != g.showsGrid;
            mSnap |= o.snapsToGrid != g.snapsToGrid;
            mFront |= o.gridAbove != g.gridAbove;
            mPrint |= o.printsGrid != g.printsGrid;
            mDraw |= o.drawMajorGrid != g.drawMajorGrid;
        }
        // The codes passed to showState() are -1 for mixed, 1 for on and 0 for off; mixed wins
        // over the first canvas's flag.
        auto st = [](bool mixed, bool on) { return mixed ? -1 : on ? 1 : 0; };
        zdpane::showState(majorMinorButton, st(mDraw, g.drawMajorGrid));
        zdpane::showState(showsGridCheckbox, st(mShow, g.showsGrid));
        zdpane::showState(snapsToGridCheckbox, st(mSnap, g.snapsToGrid));
        zdpane::showState(gridInFrontCheckbox, st(mFront, g.gridAbove));
        // The print box reads on only while the grid shows as well.
        zdpane::showState(printGridCheckbox, g.showsGrid ? st(mPrint, g.printsGrid) : 0);
        // Text still being edited is left alone, so a refresh in the middle of typing does not
        // wipe it out.
        if (!gridSpacingField->hasUncommittedEdits()) {
            if (mMajor)
                gridSpacingField->setStringValue(UnitTextField::MixedValues);
            else
                gridSpacingField->setDoubleValue(major);
        }
        if (!gridIntervalField->hasUncommittedEdits())
            gridIntervalField->setStringValue(mSteps ? std::string(UnitTextField::MixedValues)
                                                     : std::to_string(g.majorGridSpacing));
        // Colours have no mixed display: the wells show those of the first canvas, and are set
        // only when they differ from what is already selected.
        if (!(minorGridColorWell->selectedColor() == g.gridColor)) minorGridColorWell->setSelectedColor(g.gridColor);
        if (!(majorGridColorWell->selectedColor() == g.majorGridColor))
            majorGridColorWell->setSelectedColor(g.majorGridColor);
        // A mixed flag means that at least one canvas has it set, so it counts as active too.
        zdpane::showState(snapAndShowButton, g.showsGrid || g.snapsToGrid || mShow || mSnap ? 1 : 0);
        showsGrid = g.showsGrid;
    }
    for (kit::Control* c : std::initializer_list<kit::Control*>{
             snapsToGridCheckbox, showsGridCheckbox, gridInFrontCheckbox, minorGridColorWell, majorGridColorWell,
             gridSpacingField, gridIntervalField})
        c->setEnabled(enabled);
    // These two boxes follow the first canvas's show flag alone, whatever the other canvases hold.
    printGridCheckbox->setEnabled(enabled && showsGrid);
    majorMinorButton->setEnabled(enabled && showsGrid);
    stepsText->setEnabled(enabled);
}
