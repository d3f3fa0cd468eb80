#pragma once
// ZDIFill: the fill pane. It shows the fill of the selected shapes (the
// shaped graphics of the selection, artboards left out): whether it draws,
// its kind (the pane's codes 0..9, the fill-kind pop-up's tags), colours,
// gradient fraction, angle and centre, the pattern kinds' parameters, blend
// mode and filter. Each action is one named undoable step over the
// editable graphics.
//
// Codes: 0 none, 1 solid, 2 linear, 3 radial, 4 linear three colours,
// 5 radial three colours, 6 stipple, 7 marker, 8 squiggle, 9 plastic.
// Tabs: 0 rotation, 1 centre, 2 stipple, 3 squiggle, 4 plastic, 5 colour
// swatches, 6 marker.

#include <memory>

#include "inspectors.subproj/controls/RotationView.h"
#include "inspectors.subproj/controls/ZDCenterPointView.h"
#include "inspectors.subproj/object/ZDIPlastic.h"

class ShapedGraphic;
class ZDModel;
class UnitTextField;
class ZDTextField;
namespace kit {
class Formatter;
class PopUpButton;
class TabView;
class TextField;
class View;
}  // namespace kit

class ZDIFill : public ZDIPlastic, public RotationViewTarget, public ZDCenterPointViewTarget {
public:
    explicit ZDIFill(const fnd::Value& dictionary);
    ~ZDIFill() override;

    std::string nibName() const override { return "Fill-6"; }
    std::string horizontalNibName() const override { return "Fill-Ruler"; }
    std::string primaryElementName() const override { return FillElementName; }
    std::string displayName() const override;
    ZUIColorWellPopUpButton* highlightColorWell() const override { return gradientColorPopUp; }
    bool skipIfNotEnabled() const override;
    // The graphics whose fills the pane shows: the inspected ones.
    virtual const std::vector<std::shared_ptr<Graphic>>& shownGraphics() const { return inspectedGraphics(); }
    void update() override;
    // Styles only: moves and resizes leave them as they were.
    bool showsChanges(int changeCodes) const override;
    // After the nib is built: colour lists, scales, formatters.
    virtual void awakeFromNib();

    // The pane's code of a fill element, and the model fill type a code writes.
    static int fillTypeForStyle(const FillStyleElement& fill);
    static int modelFillTypeForCode(int code);
    static double normalizedAngle(double degrees);

    // ---- kind and colour actions
    void fillTypeMatrixAction(kit::Object* sender);
    void fillColorWellAction(kit::Object* sender);
    void quickColorAction(kit::Object* sender);
    void applyColor(const draw::Color& color);
    void middleColorWellAction(kit::Object* sender);
    void gradientColorWellAction(kit::Object* sender);
    void swapColorsButtonAction(kit::Object* sender);

    // ---- property actions
    void fractionSliderAction(kit::Object* sender);
    void setCenterPoint(draw::Point point) override;
    void centerPointAction(kit::Object* sender);
    void rotateToDegrees(double degrees) override;
    void rotateByDegrees(double degrees) override;
    void rotationAction(kit::Object* sender);
    void stippleWidthAction(kit::Object* sender);
    void stippleDensityAction(kit::Object* sender);
    void squiggleWidthStepperAction(kit::Object* sender);
    void squiggleWidthTextAction(kit::Object* sender);
    void squiggleSpacingAction(kit::Object* sender);
    void squiggleAngleAction(kit::Object* sender);
    void markerWidthStepperAction(kit::Object* sender);
    void markerWidthTextAction(kit::Object* sender);
    void markerSpacingAction(kit::Object* sender);
    void markerAngleAction(kit::Object* sender);
    void markerCrosshatchAction(kit::Object* sender);
    void blurSliderAction(kit::Object* sender);
    void filterFieldAction(kit::Object* sender);
    void blendPopupAction(kit::Object* sender);
    void filterPopupAction(kit::Object* sender);

    // The step rules (each graphic steps from its own value).
    static double widthStep(double width, bool up);                     // squiggle and marker widths
    static double rangeStep(double value, double range, bool up);       // stipple width and density
    static double markerOverlapStep(double value, bool up);
    static double crosshatchStep(double value, bool up);

    // The pane's sample shape (made once).
    ShapedGraphic& protoShape();
    kit::PopUpButton* fillTypePopUp() const { return fillTypePopUp_; }
    void setFillTypePopUp(kit::PopUpButton* p) { fillTypePopUp_ = p; }

    // ---- outlets (views of the nib; non-owning)
    ZUIColorWellPopUpButton* fillColorPopUp = nullptr;
    ZUIColorWellPopUpButton* gradientColorPopUp = nullptr;
    ZUIColorWellPopUpButton* middleColorPopUp = nullptr;
    kit::Button* swapColorsButton = nullptr;
    kit::Slider* fractionSlider = nullptr;
    ZDTextField* fractionTextField = nullptr;
    kit::TextField* gradientAlignXTextField = nullptr;
    kit::TextField* gradientAlignYTextField = nullptr;
    kit::TabView* tabView = nullptr;
    ZDCenterPointView* centerPointView = nullptr;
    RotationView* rotationView = nullptr;
    kit::TextField* rotationTextField = nullptr;
    kit::Slider* stippleDensitySlider = nullptr;
    kit::Slider* stippleWidthSlider = nullptr;
    kit::Slider* squiggleAngleSlider = nullptr;
    kit::TextField* squiggleAngleTextField = nullptr;
    UnitTextField* squiggleWidthTextField = nullptr;
    kit::Slider* squiggleSpacingSlider = nullptr;
    kit::Slider* markerAngleSlider = nullptr;
    kit::TextField* markerAngleTextField = nullptr;
    UnitTextField* markerThicknessTextField = nullptr;
    kit::Slider* markerSpacingSlider = nullptr;
    kit::Slider* markerCrosshatchSlider = nullptr;
    kit::Slider* blurSlider = nullptr;
    ZDTextField* filterField = nullptr;
    kit::PopUpButton* blendPopup = nullptr;
    kit::PopUpButton* filterPopup = nullptr;
    kit::Button* filterButton = nullptr;
    kit::View* colorSwatchView = nullptr;

    const kit::ActionTable& actionTable() const override;
    // The fill pane's own actions (the plastic ones come from its base).
    static const std::vector<std::pair<kit::Selector, void (ZDIFill::*)(kit::Object*)>>& fillActions();

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    void resizeHorizontalView();
    void disableGradientWidgets();
    // Sets the gradient centre of each fill (graphics without one are left alone).
    void setCenter(draw::Point p, kit::Control* control);
    bool stepsUp(kit::Object* sender) const;
    void typedWidth(kit::Object* sender, bool squiggle);

    kit::PopUpButton* fillTypePopUp_ = nullptr;
    std::shared_ptr<kit::Formatter> percentFormat_, noFormat_;
    bool percentShown_ = false;
    bool loadedPopUp_ = false;
    std::shared_ptr<ShapedGraphic> sample_;
};

// The canvas fill pane: the fill pane over the canvas's background graphic.
// The fill of the canvas background. A canvas without a background graphic
// shows the one it would get (white, or the canvas's colour); the first
// change gives the canvas that graphic in the same undo step.
class ZDICanvasFill : public ZDIFill {
public:
    explicit ZDICanvasFill(const fnd::Value& dictionary);
    std::string nibName() const override { return "CanvasFill-6"; }
    std::string horizontalNibName() const override { return {}; }
    std::string displayName() const override;
    void awakeFromNib() override;
    void update() override;
    bool skipIfNotEnabled() const override;
    const std::vector<std::shared_ptr<Graphic>>& shownGraphics() const override { return shown_; }
    // The pane's actions first give the inspected canvases their backgrounds.
    const kit::ActionTable& actionTable() const override;
    // The writable inspected canvases without a background graphic.
    std::vector<ZDModel*> canvasesWithoutBackground() const;
    // Sets the stand-ins shown as those canvases' backgrounds; false when none.
    bool adoptBackgrounds();

private:
    std::vector<std::shared_ptr<Graphic>> shown_;
    std::vector<std::pair<ZDModel*, std::shared_ptr<Graphic>>> standIns_;
    bool adopting_ = false;
};
