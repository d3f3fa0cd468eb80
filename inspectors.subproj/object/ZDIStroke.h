#pragma once
// ZDIStroke: the stroke pane. It shows and changes the stroke of the
// selected graphics (group members included): its kind (codes 0 not drawn,
// 1 single, 2 double, 3 free-hand, 4 plastic, 5 inside, 6 outside; the
// last two only for shapes), colour, gap or highlight colour, width, dash
// pattern, join and cap, and swaps the two colours. Widths show in points,
// or in the canvas's units with the user default "UseCanvasUnitsForStroke".

#include <limits>
#include <memory>

#include "foundation/ObserverToken.h"
#include "inspectors.subproj/object/ZDIPlastic.h"

class UnitTextField;
namespace kit {
class Button;
class PopUpButton;
class SegmentedControl;
class Stepper;
class View;
}  // namespace kit

inline constexpr const char* UseCanvasUnitsForStrokeKey = "UseCanvasUnitsForStroke";
inline constexpr const char* UseCanvasScaleForStrokeDidChangeNotification =
    "UseCanvasScaleForStrokeDidChangeNotification";

class ZDIStroke : public ZDIPlastic {
public:
    explicit ZDIStroke(const fnd::Value& dictionary);
    ~ZDIStroke() override;

    std::string nibName() const override { return "Stroke-6"; }
    std::string horizontalNibName() const override { return "Stroke-Ruler"; }
    std::string primaryElementName() const override { return StrokeElementName; }
    std::string displayName() const override;
    ZUIColorWellPopUpButton* highlightColorWell() const override { return gapColorPopUp; }
    bool skipIfNotEnabled() const override;
    void setPlasticHidden(bool hidden) override;
    void update() override;
    // Styles only: moves and resizes leave them as they were.
    bool showsChanges(int changeCodes) const override;
    void awakeFromNib();

    static int strokeTypeForStyle(const StrokeStyleElement& stroke);
    // The width stepper's encoding (i: the canvas scale's stepper increment).
    static double stepperValueForWidth(double width, double increment);
    static double widthForStepperValue(double value, double increment);
    // One width step from w (each graphic from its own width).
    static double steppedWidth(double width, double increment, bool up);

    // ---- actions
    void lineColorWellAction(kit::Object* sender);
    void gapColorWellAction(kit::Object* sender);
    void lineWidthStepperAction(kit::Object* sender);
    void lineWidthSliderAction(kit::Object* sender);
    void lineWidthFormCellAction(kit::Object* sender);
    void lineWidthButtonsAction(kit::Object* sender);
    void linePatternPopUpButtonAction(kit::Object* sender);
    void lineJointSegmentedConrolAction(kit::Object* sender);
    void lineCapSegmentedControlAction(kit::Object* sender);
    void doubleLinePopUpAction(kit::Object* sender);
    void swapColorsAction(kit::Object* sender);

    // ---- outlets (views of the nib; non-owning)
    kit::PopUpButton* doubleLinePopUpButton = nullptr;
    ZUIColorWellPopUpButton* lineColorPopUp = nullptr;
    ZUIColorWellPopUpButton* gapColorPopUp = nullptr;
    kit::Button* swapColorsButton = nullptr;
    kit::Button* lineWidthTitleButton = nullptr;
    UnitTextField* lineWidthTextField = nullptr;
    kit::Stepper* lineWidthStepper = nullptr;
    kit::View* strokeThicknessImage = nullptr;
    kit::PopUpButton* linePatternPopUpButton = nullptr;
    kit::SegmentedControl* lineJointSegmentedControl = nullptr;
    kit::SegmentedControl* lineCapSegmentedControl = nullptr;

    const kit::ActionTable& actionTable() const override;

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    void updateStrokeWidthScale();
    double stepperIncrement() const;
    bool plasticShown() const;
    // Gives the pattern items their pictures in the current control text colour.
    void showPatternImages();

    bool loadedPopUp_ = false;
    double shownStepperValue_ = std::numeric_limits<double>::quiet_NaN();  // what update gave the stepper
    fnd::ObserverToken preferenceObserver_;
    fnd::ObserverToken appearanceObserver_;
};
