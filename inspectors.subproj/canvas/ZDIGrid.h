#pragma once
// ZDIGrid: the grid pane of the canvas tab: the distance between major grid
// lines, the steps (minor divisions) between them, the two colours and the
// flags show, snap, in front, print and draw major lines, over every
// selected canvas. Canvases of read-only documents are neither shown nor
// changed.

#include <memory>

#include "inspectors.subproj/canvas/ZDCanvasPaneSupport.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"

class UnitTextField;
class ZDTextField;
class ZUIColorWellPopUpButton;

class ZDIGrid : public ZDDisclosableInspector {
public:
    explicit ZDIGrid(const fnd::Value& dictionary);
    ~ZDIGrid() override;
    std::string nibName() const override { return "Grid-6"; }
    void update() override;
    std::string displayName() const override { return zdpane::title(*this, "Grid"); }
    static void registerPane();

    void snapsToGridCheckboxAction(kit::Object* sender);
    void showsGridCheckboxAction(kit::Object* sender);
    void gridInFrontAction(kit::Object* sender);
    void printsGridCheckboxAction(kit::Object* sender);
    void majorMinorButtonAction(kit::Object* sender);
    void minorGridColorWellAction(kit::Object* sender);
    void majorGridColorWellAction(kit::Object* sender);
    void gridSpacingFieldAction(kit::Object* sender);
    void gridIntervalAction(kit::Object* sender);

    // The controls (set when the body is built).
    UnitTextField* gridSpacingField = nullptr;
    ZDTextField* gridIntervalField = nullptr;
    ZUIColorWellPopUpButton* majorGridColorWell = nullptr;
    ZUIColorWellPopUpButton* minorGridColorWell = nullptr;
    kit::Button* showsGridCheckbox = nullptr;
    kit::Button* snapsToGridCheckbox = nullptr;
    kit::Button* gridInFrontCheckbox = nullptr;
    kit::Button* printGridCheckbox = nullptr;
    kit::Button* majorMinorButton = nullptr;
    kit::Button* snapAndShowButton = nullptr;
    kit::TextField* stepsText = nullptr;

private:
    std::unique_ptr<kit::View> makeBody();
    void flagAction(kit::Object* sender, void (*set)(ZDModel&, bool, fnd::UndoManager*), const char* undo);
    ZDPaneActions actions_;
    fnd::ObserverToken unitObserver_;
};
