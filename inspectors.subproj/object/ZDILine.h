#pragma once
// ZDILine: the Line pane: line type, the ends at head and tail with their
// scales, hops, whether labels cut the line, reversing the line and
// removing superfluous points, with the corner radius rounding its bends.

#include <memory>
#include <string>

#include "foundation/NotificationCenter.h"
#include "inspectors.subproj/object/ZDICorner.h"

class LineEnd;
namespace kit {
class Button;
class PopUpButton;
class TextField;
}  // namespace kit

class ZDILine : public ZDICorner {
public:
    explicit ZDILine(const fnd::Value& dictionary);

    std::string nibName() const override { return "Line-6"; }
    std::string displayName() const override;
    bool skipIfNotEnabled() const override { return editableGraphics().empty(); }
    void update() override;
    void awakeFromNib() override;
    const kit::ActionTable& actionTable() const override;

    void linePopUpAction(kit::Object* sender);
    void headPopUpAction(kit::Object* sender);
    void tailPopUpAction(kit::Object* sender);
    void headScaleFieldAction(kit::Object* sender);
    void tailScaleFieldAction(kit::Object* sender);
    void headScaleStepperAction(kit::Object* sender);
    void tailScaleStepperAction(kit::Object* sender);
    void hopTypeAction(kit::Object* sender);
    void labelsClipDrawingAction(kit::Object* sender);
    void reverseAction(kit::Object* sender);
    void removeMidpointsAction(kit::Object* sender);

    void setArrowType(kit::PopUpButton* popUp, bool isTail);
    // The pop-up index of an end: 0 for none, else 1 + its place in the
    // model's list (0 when it is not listed).
    static long indexForLineEnd(const std::shared_ptr<const LineEnd>& end);
    void reloadLineEndMatrices();
    // The end pop-ups' pictures at their 48 x 14 points, in the appearance's ink.
    void showLineEndImages();

    // The typed scale limits (single-precision 0.1 widened, and 10).
    static constexpr double MinimumEndScale = double(0.1f);
    static constexpr double MaximumEndScale = 10.0;

    kit::PopUpButton* linePopUp = nullptr;
    kit::PopUpButton* headPopUp = nullptr;
    kit::PopUpButton* tailPopUp = nullptr;
    kit::TextField* headScaleField = nullptr;
    kit::TextField* tailScaleField = nullptr;
    kit::Stepper* headScaleStepper = nullptr;
    kit::Stepper* tailScaleStepper = nullptr;
    kit::PopUpButton* hopTypePopUp = nullptr;
    kit::TextField* hopLinesTitle = nullptr;
    kit::PopUpButton* labelsClipDrawingPopUp = nullptr;
    kit::TextField* labelsClipDrawingTitle = nullptr;
    kit::Button* reverseButton = nullptr;
    kit::Button* removeMidpointsButton = nullptr;

private:
    void scaleFieldAction(kit::TextField* field, bool tail);
    void scaleStepperAction(kit::Stepper* stepper, bool tail);
    fnd::ObserverToken appearanceObserver_;
};

void registerLineNibs();
