#pragma once
// ZDIGeometry: the Position pane. It shows and changes where the selected
// graphics are and how large they are (the position of a chosen reference
// point, width, height), their rotation, flips and scaling option; for
// line labels their place along the line, offset and orientation instead
// of x and y; and, while handles of a graphic are selected on the canvas,
// the point of those handles. Positions are shown from the canvas's ruler
// origin in its display units.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DravelShapes/ZDSelection.h"
#include "draw/Geometry.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/Responder.h"

class Group;
class UnitTextField;
namespace fnd {
class UndoManager;
}
class ZDTextField;
class ZDScale;
namespace kit {
class Button;
class PopUpButton;
class Slider;
class TextField;
}  // namespace kit

class ZDIGeometry : public ZDDisclosableInspector, public kit::Responder {
public:
    explicit ZDIGeometry(const fnd::Value& dictionary);
    ~ZDIGeometry() override;

    std::string nibName() const override { return "Geometry-6"; }
    std::string horizontalNibName() const override { return "Geometry-Ruler"; }
    std::string displayName() const override;
    void update() override;
    bool skipIfNotEnabled() const override { return editableGraphics().empty(); }
    const kit::ActionTable& actionTable() const override;
    // Called by the nib factories once the outlets are set.
    void awakeFromNib();

    // ---- actions
    void dimensionTextFieldAction(kit::Object* sender);
    void xStateAction(kit::Object* sender);
    void yStateAction(kit::Object* sender);
    void rotationAction(kit::Object* sender);
    void flipHorizontally(kit::Object* sender);
    void flipVertically(kit::Object* sender);
    void flip(bool vertical);
    void aspectRatioAction(kit::Object* sender);
    void labelPositionSliderAction(kit::Object* sender);
    void labelOffsetSliderAction(kit::Object* sender);
    void orientationPopUpAction(kit::Object* sender);
    // The editable graphics that ride on lines.
    std::vector<std::shared_ptr<Graphic>> selectedLabels() const;

    void setRotationTextFieldValue(double degrees);
    // The rotation field's text without degree signs, as an expression; 0
    // when it is none.
    double rotationTextFieldValue() const;

    // Reference points: 0 left (top), 1 centre (middle), 2 right (bottom).
    unsigned xState() const { return xState_; }
    unsigned yState() const { return yState_; }
    const std::string& xStateImageName() const { return xImage_; }
    const std::string& yStateImageName() const { return yImage_; }

    // The canvas selection whose knobs the pane edits: the window's canvas
    // view's unless a source is set (tests, other hosts).
    using SelectionSource = std::function<const ZDSelection*()>;
    void setSelectionSource(SelectionSource source) { selectionSource_ = std::move(source); }
    const ZDSelection* knobSelection() const;

    // ---- outlets (set by the nib factories; owned by the view tree)
    UnitTextField* xTextField = nullptr;
    UnitTextField* yTextField = nullptr;
    UnitTextField* widthTextField = nullptr;
    UnitTextField* heightTextField = nullptr;
    kit::Button* xTextFieldButton = nullptr;
    kit::Button* yTextFieldButton = nullptr;
    kit::Button* widthTextFieldButton = nullptr;
    kit::Button* heightTextFieldButton = nullptr;
    kit::PopUpButton* aspectRatioPopup = nullptr;
    kit::Slider* rotationSlider = nullptr;
    ZDTextField* rotationTextField = nullptr;
    kit::Button* flipHorizontallyButton = nullptr;
    kit::Button* flipVerticallyButton = nullptr;
    kit::TextField* labelTitle = nullptr;
    kit::Button* labelPositionTitleTextField = nullptr;
    kit::Slider* labelPositionSlider = nullptr;
    kit::Button* labelPositionRightButton = nullptr;
    kit::Button* labelOffsetLeftButton = nullptr;
    kit::Slider* labelOffsetSlider = nullptr;
    kit::Button* labelOffsetRightButton = nullptr;
    kit::PopUpButton* orientationPopUp = nullptr;

    // The step of the label buttons: a tenth of the slider's range (the
    // single-precision constant widened).
    static constexpr double LabelStepFraction = double(0.1f);

private:
    // The angle a group shows in the rotation field.
    static double shownGroupAngle(const Group& group);
    bool inKnobMode(const std::vector<std::shared_ptr<Graphic>>& graphics) const;
    // The points of the selected knobs of the last graphic when the pane
    // shows them (knob mode); none otherwise.
    std::optional<std::vector<draw::Point>> knobModePoints(const std::vector<std::shared_ptr<Graphic>>& graphics) const;
    void setStateImage(kit::Button* button, const std::string& name);
    void applyRotation(double angle, kit::Object* sender);
    void stepLabels(kit::Object* sender, bool position);
    fnd::UndoManager* canvasUndoManager() const;
    // Names the last step: on the document's undo manager, else the canvas's.
    // The undo manager whose steps the pane names (the document's).
    fnd::UndoManager* stepUndoManager();
    void nameStep(const std::string& key);

    unsigned xState_ = 0, yState_ = 0;
    std::string xImage_ = "positionX", yImage_ = "positionY";
    SelectionSource selectionSource_;
    bool manipulating_ = false;
    // The angle each group was last turned to in the open manipulation.
    std::map<const Graphic*, double> groupTurns_;
};

// The nibs "Geometry-6" and "Geometry-Ruler".
void registerGeometryNibs();
// The drawn pictures the pane's buttons use ("positionX", "positionX1", ...).
void registerGeometryImages();
