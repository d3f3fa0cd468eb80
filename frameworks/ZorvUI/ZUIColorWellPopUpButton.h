#pragma once
// ZUIColorWellPopUpButton: a pop-up button of colour swatches.
//
// The menu holds one item per available colour (a swatch and the colour's
// name), then, when the selected colour is none of them, an item for that
// colour ("Custom"), a separator and "Other…". Choosing a swatch makes its
// colour the selected one and sends the action; "Other…" opens the colour
// panel (kit::ColorWell's, answered in tests by
// kit::ColorWell::setColorPanelHandler) on the selected colour, and a colour
// picked there becomes the selected one and is sent; cancelling the panel
// leaves everything as it was and sends nothing.
//
// target/action/objectValue are the button's own: the action is sent to
// target (the responder chain when null) with the button as sender, and
// objectValue is the selected colour in its property-list form
// (ZAPropertyListForColor), null while no colour is shown. Use this class's setTarget/setAction, not
// kit::Control's, which the button uses for the menu itself.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "draw/Color.h"
#include "kit/PopUpButton.h"

class ZAColorPalette;
namespace kit {
class ColorWell;
}

class ZUIColorWellPopUpButton : public kit::PopUpButton {
public:
    using ColorsAndNames = std::vector<std::pair<draw::Color, std::string>>;

    explicit ZUIColorWellPopUpButton(const draw::Rect& frame = {});
    ~ZUIColorWellPopUpButton() override;

    void setAvailableColorsAndNames(ColorsAndNames colorsAndNames);
    // The palette's colours, named by their keys, in key order.
    void setAvailableColorsFromPalette(const ZAColorPalette& palette);
    const ColorsAndNames& availableColorsAndNames() const { return colors_; }

    // The colour shown; with none shown, the last one (the colour panel
    // opens on it).
    const draw::Color& selectedColor() const { return selected_; }
    void setSelectedColor(const draw::Color& color);
    // No colour shown: no swatch is chosen and the button shows none (a
    // selection without a colour). Choosing a swatch shows one again.
    bool hasSelectedColor() const { return hasSelected_; }
    void setNoSelectedColor();

    kit::Responder* target() const { return target_; }
    void setTarget(kit::Responder* target) { target_ = target; }  // non-owning
    kit::Selector action() const override { return action_; }
    void setAction(kit::Selector action) { action_ = action; }

    fnd::Value objectValue() const override;
    void setObjectValue(const fnd::Value& value) override;

    // The index of the "Other…" item.
    long indexOfOtherItem() const;
    // The well that "Other…" attaches to the colour panel (none before the
    // first use).
    kit::ColorWell* panelColorWell() const { return panelWell_.get(); }

    const kit::ActionTable& actionTable() const override;

private:
    void itemChosen(kit::Object* sender);
    void panelColorPicked(kit::Object* sender);
    void rebuildItems();
    void sendColor();

    ColorsAndNames colors_;
    draw::Color selected_ = draw::Color::blackColor();
    bool hasSelected_ = true;
    kit::Responder* target_ = nullptr;
    kit::Selector action_;
    std::unique_ptr<kit::ColorWell> panelWell_;
};
