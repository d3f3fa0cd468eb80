#pragma once
// ZDIShadow: the shadow pane. It shows and changes the shadow of the
// selected graphics (group members included): its level (0 none, 1 beneath
// its own graphic, 2 beneath the layer, 3 inside a shape's outline), offset (dragged in the vector view
// or typed as x and y, in the canvas's units), fuzziness and colour.

#include <memory>

#include "inspectors.subproj/controls/ZDShadowVectorView.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/Responder.h"

class UnitTextField;
class ZUIColorWellPopUpButton;
namespace kit {
class Button;
class PopUpButton;
class View;
}  // namespace kit

class ZDIShadow : public ZDDisclosableInspector, public kit::Responder, public ZDShadowVectorViewTarget {
public:
    explicit ZDIShadow(const fnd::Value& dictionary);
    ~ZDIShadow() override;

    std::string nibName() const override { return "Shadow-6"; }
    std::string horizontalNibName() const override { return "Shadow-Ruler"; }
    std::string displayName() const override;
    bool skipIfNotEnabled() const override;
    void update() override;
    // Styles only: moves and resizes leave them as they were.
    bool showsChanges(int changeCodes) const override;
    void awakeFromNib();

    // The levels (the pop-up's tags 0..3; 3, inside the outline, for shapes only).
    static constexpr int NumberOfLevels = 4;

    // ---- actions
    void setShadowVector(draw::Point vector) override;
    void shadowTextFieldAction(kit::Object* sender);
    void shadowBlurAction(kit::Object* sender);
    void shadowPopUpAction(kit::Object* sender);
    void shadowColorWellAction(kit::Object* sender);

    // ---- outlets (views of the nib; non-owning)
    kit::PopUpButton* shadowPopUpButton = nullptr;
    ZUIColorWellPopUpButton* shadowColorPopUp = nullptr;
    ZDShadowVectorView* shadowVectorView = nullptr;
    kit::Button* xLabelButton = nullptr;
    UnitTextField* xField = nullptr;
    kit::Button* yLabelButton = nullptr;
    UnitTextField* yField = nullptr;
    UnitTextField* fuzzyTextField = nullptr;
    kit::Button* fuzzyButton = nullptr;

    const kit::ActionTable& actionTable() const override;

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    bool loadedPopUp_ = false;
};
