#pragma once
// ZDScaleUIController: the drawing-scale and ruler-unit controls of one or
// more canvases: the units pop-up, the scales pop-up with presets and a
// custom scale, the custom-scale field and the on/off check box. Mixed
// values across the canvases show as "Mixed units", "Mixed scales" and the
// check box's mixed state. Every change goes to each canvas's display scale
// with its undo manager, under "Ruler Units" or "Scale".

#include <memory>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"
#include "kit/Responder.h"
#include "kit/TextField.h"

class ZDModel;
class ZDPopUpButton;
class ZDScale;
namespace kit {
class Button;
class PopUpButton;
class View;
}

class ZDScaleUIController : public kit::Responder, public kit::TextFieldDelegate {
public:
    // Scale pop-up item tags.
    enum Tag : long { Reset = 0, ScaleString = 1, ResetThenTitle = 2, Custom = 3, ResetThenCustom = 4, Mixed = 5, Disabled = 6 };

    ZDScaleUIController();
    ~ZDScaleUIController() override;

    const kit::ActionTable& actionTable() const override;
    bool validateMenuItem(kit::MenuItem& item) override;

    // The controls (non-owning; the view that shows them owns them).
    void setControls(kit::View* controlView, kit::PopUpButton* unitsPopUp, ZDPopUpButton* scalePopUp,
                     kit::TextField* scaleField, kit::Button* enabledCheckbox);
    kit::View* controlView() const { return controlView_; }
    // Fills the units pop-up and observes the canvases' scales.
    void awakeFromNib();

    void setModel(std::shared_ptr<ZDModel> model) { setModels({std::move(model)}); }
    void setModels(std::vector<std::shared_ptr<ZDModel>> models);
    const ZDScale* scale() const { return scale_; }
    bool mixedScale() const { return mixedScale_; }
    bool mixedUnits() const { return mixedUnits_; }
    bool mixedEnabled() const { return mixedEnabled_; }
    void update();

    // Actions.
    void fractionTypeChange(kit::Object* sender);
    void scaleChange(kit::Object* sender);
    void editCustomScale(kit::Object* sender);
    void verbalFieldChange(kit::Object* sender);
    void enabledCheckboxAction(kit::Object* sender);

    // The preset scale strings for a paper unit.
    static std::vector<std::string> scaleStringsForUnits(int paperUnits);
    bool isEditingCustomScale() const;

    // Field delegate: the custom scale is validated; Escape ends its editing.
    bool controlTextShouldEndEditing(kit::Control& control, kit::Responder* editor) override;
    bool controlTextViewDoCommandBySelector(kit::Control& control, kit::Responder* view, kit::Selector sel) override;
    void controlTextDidEndEditing(kit::TextField& field, int textMovement) override;

private:
    // Blank, or a text that reads as a scale.
    static bool customScaleIsValid(const std::string& text);
    void updateScaleAndUnits();
    void setupScalePopUp();
    void setupFractionPopUp();
    void selectScaleForString(const std::string& s);
    void resetScale();
    void beginEditingCustomScale();
    void endEditingCustomScale();
    void nameAction(const char* name);
    void endEditingInWindow(kit::Object* sender);

    kit::View* controlView_ = nullptr;
    kit::PopUpButton* units_ = nullptr;
    ZDPopUpButton* scales_ = nullptr;
    kit::TextField* field_ = nullptr;
    kit::Button* enabled_ = nullptr;
    std::vector<std::shared_ptr<ZDModel>> models_;
    const ZDScale* scale_ = nullptr;
    bool mixedScale_ = false, mixedUnits_ = false, mixedEnabled_ = false;
    // The session ended on a text that is no scale: its action applies nothing.
    bool customScaleRefused_ = false;
    fnd::ObserverToken observer_;
};
