#pragma once
// ZDICanvasSize: the canvas size pane of the canvas tab: width and height in
// display units or in whole pages, whether the size is measured in pages,
// the growth directions, printing on one page, the page orientation, the
// zoom basis, the sizing mode with its padding, page breaks and, for an
// unbounded canvas, the empty space around the drawing. Size settings go to
// every selected canvas, the sizing mode, padding, empty space and page
// breaks to the current canvas; canvases of read-only documents are left out.

#include <memory>

#include "inspectors.subproj/canvas/ZDCanvasPaneSupport.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"

class ZDPageUnitTextField;
class ZDTextField;
namespace kit {
class PopUpButton;
class SegmentedControl;
}  // namespace kit

class ZDICanvasSize : public ZDDisclosableInspector {
public:
    explicit ZDICanvasSize(const fnd::Value& dictionary);
    ~ZDICanvasSize() override;
    std::string nibName() const override { return "CanvasSize-6"; }
    void update() override;
    std::string displayName() const override { return zdpane::title(*this, "Canvas Size"); }
    static void registerPane();

    // The width or height field: units, or pages with the page word.
    void setSize(kit::Object* sender);
    void setInspectedModelsResizingBehavior(int bits);
    void sizeToFit(kit::Object* sender);
    void toggleAutosizeInAllDirections(kit::Object* sender);
    void canvasSizeIntegralPaperSizeButtonAction(kit::Object* sender);
    void printOnOnePageButtonAction(kit::Object* sender);
    void setOrientation(kit::Object* sender);
    void setBaseZoom(kit::Object* sender);
    void setVoidPercentage(kit::Object* sender);
    void showPageBreaksAction(kit::Object* sender);
    void setCanvasSizingModeAction(kit::Object* sender);
    void setPaddingAction(kit::Object* sender);

    bool ignoreUpdate() const { return ignoreUpdate_; }

    ZDPageUnitTextField* widthField = nullptr;
    ZDPageUnitTextField* heightField = nullptr;
    kit::Button* resizeUpwardsButton = nullptr;
    kit::Button* resizeRightwardsButton = nullptr;
    kit::Button* resizeDownwardsButton = nullptr;
    kit::Button* resizeLeftwardsButton = nullptr;
    kit::Button* fourWayResizeButton = nullptr;
    kit::Button* canvasSizeIntegralPaperSizeButton = nullptr;
    kit::Button* printOnOnePageButton = nullptr;
    kit::PopUpButton* orientationPopUpButton = nullptr;
    kit::PopUpButton* zoomPopUpButton = nullptr;
    kit::TextField* zoomLabel = nullptr;
    ZDTextField* voidPercentageTextField = nullptr;
    kit::SegmentedControl* canvasSizingMode = nullptr;
    kit::Button* showPageBreaks = nullptr;
    ZDPageUnitTextField* paddingTextField = nullptr;
    kit::TextField* paddingLabel = nullptr;
    kit::TextField* orientationLabelTextField = nullptr;
    kit::View* canvasSizeControls = nullptr;

private:
    std::unique_ptr<kit::View> makeBody();
    // Runs an action that starts from a control with updates held off.
    void fromControl(kit::Object* sender);
    // The size controls shown or hidden, the rows below them moved up into
    // their place (and the pane shorter) while hidden.
    void showSizeControls(bool shown);
    kit::TextField* voidLabel_ = nullptr;
    bool sizeControlsShown_ = true;
    bool ignoreUpdate_ = false;
    ZDPaneActions actions_;
    fnd::ObserverToken unitObserver_;
};
