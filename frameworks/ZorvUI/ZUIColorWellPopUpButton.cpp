/*
 * Builds a pop-up menu from a list of colours and keeps it in step with one selected colour. A
 * change of the list or of the shown colour ends in rebuildItems, which makes a whole new menu, so
 * item pointers must not be kept across such a change. Two routes lead to the caller's action: a
 * swatch chosen in the menu and a colour picked in the panel. Both store the colour first and then
 * call sendColor. Setting a colour from code rebuilds the menu but sends nothing.
 */
#include "ZorvUI/ZUIColorWellPopUpButton.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ZorvAppKit/ZAColorPalette.h"
#include "ZorvAppKit/ZAPreferenceDefaults.h"
#include "draw/Image.h"
#include "foundation/Strings.h"
#include "kit/ColorWell.h"
#include "kit/Menu.h"

namespace {

// Negative, so these tags cannot collide with those of the swatches, which are indices into
// colors_ counted from 0.
constexpr long kCustomTag = -1;
constexpr long kOtherTag = -2;

std::shared_ptr<const draw::Image> swatch(const draw::Color& c) {
    constexpr int w = 16, h = 12;
    double r = 0, g = 0, b = 0, a = 1;
    c.getRGBA(r, g, b, a);
    // Clamped before scaling, so a component outside 0 to 1 cannot spill into its neighbour's
    // bits. Half-transparent red (r 1, a 0.5) gives byte(0.5) = 128 for both alpha and red, hence
    // a fill of 0x80800000.
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    // Premultiplied ARGB inside a dark grey frame.
    const std::uint32_t fill = (byte(a) << 24) | (byte(r * a) << 16) | (byte(g * a) << 8) | byte(b * a);
    const std::uint32_t frame = 0xff555555u;
    std::vector<std::uint32_t> pixels(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[std::size_t(y) * w + x] = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? frame : fill;
    auto img = draw::Image::fromBitmap(w, h, w * 4, reinterpret_cast<const std::uint8_t*>(pixels.data()));
    return img ? std::shared_ptr<const draw::Image>(img.value()) : nullptr;
}

}  // namespace

ZUIColorWellPopUpButton::ZUIColorWellPopUpButton(const draw::Rect& frame) : kit::PopUpButton(frame, false) {
    // The qualified calls matter: this class's own setTarget and setAction hold the caller's
    // target and action, which sendColor uses.
    kit::Control::setTarget(this);
    kit::Control::setAction("_colorWellPopUpItemChosen:");
    rebuildItems();
}

ZUIColorWellPopUpButton::~ZUIColorWellPopUpButton() = default;

void ZUIColorWellPopUpButton::setAvailableColorsAndNames(ColorsAndNames colorsAndNames) {
    colors_ = std::move(colorsAndNames);
    rebuildItems();
}

void ZUIColorWellPopUpButton::setAvailableColorsFromPalette(const ZAColorPalette& palette) {
    ColorsAndNames list;
    for (auto& [key, color] : palette.colors()) list.emplace_back(color, key);
    setAvailableColorsAndNames(std::move(list));
}

void ZUIColorWellPopUpButton::setSelectedColor(const draw::Color& color) {
    selected_ = color;
    hasSelected_ = true;
    rebuildItems();
}

void ZUIColorWellPopUpButton::setNoSelectedColor() {
    hasSelected_ = false;
    rebuildItems();
}

fnd::Value ZUIColorWellPopUpButton::objectValue() const {
    return hasSelected_ ? ZAPropertyListForColor(selected_) : fnd::Value();
}

void ZUIColorWellPopUpButton::setObjectValue(const fnd::Value& value) {
    // A value that does not read as a colour leaves the selection as it is.
    if (auto c = ZAColorPalette::colorFromPropertyList(value)) setSelectedColor(*c);
}

long ZUIColorWellPopUpButton::indexOfOtherItem() const { return indexOfItemWithTag(kOtherTag); }

void ZUIColorWellPopUpButton::rebuildItems() {
    // A new menu, handed over once, so the widget is rebuilt once.
    auto menu = std::make_shared<kit::Menu>();
    // Stays -1 while no colour is shown, and selectItemAtIndex then gets -1.
    long selectedIndex = -1;
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        auto item = std::make_shared<kit::MenuItem>(colors_[i].second);
        item->setTag(long(i));
        item->setImage(swatch(colors_[i].first));
        item->setRepresentedObject(colors_[i].first);
        // The first match wins when a colour is listed twice.
        if (hasSelected_ && selectedIndex < 0 && colors_[i].first == selected_) selectedIndex = long(i);
        menu->addItem(item);
    }
    if (hasSelected_ && selectedIndex < 0) {
        auto custom = std::make_shared<kit::MenuItem>(fnd::localizedString("Custom", "ZorvUI"));
        custom->setTag(kCustomTag);
        custom->setImage(swatch(selected_));
        custom->setRepresentedObject(selected_);
        menu->addItem(custom);
        // With three available colours the custom item is the fourth, so its index is 3.
        selectedIndex = long(menu->numberOfItems()) - 1;
    }
    menu->addItem(kit::MenuItem::separatorItem());
    auto other = std::make_shared<kit::MenuItem>(fnd::localizedString("Other\u2026", "ZorvUI"));
    other->setTag(kOtherTag);
    menu->addItem(other);
    setMenu(std::move(menu));
    selectItemAtIndex(selectedIndex);
}

void ZUIColorWellPopUpButton::itemChosen(kit::Object*) {
    kit::MenuItem* item = selectedItem();
    if (!item) return;
    if (item->tag() == kOtherTag) {
        // The pop-up keeps showing the current colour while the panel is open.
        rebuildItems();
        if (!panelWell_) {
            panelWell_ = std::make_unique<kit::ColorWell>(draw::Rect(0, 0, 1, 1));
            panelWell_->setTarget(this);
            panelWell_->setAction("_colorWellPopUpPanelColor:");
        }
        panelWell_->setColor(selected_);
        panelWell_->activate(true);
        return;
    }
    if (const auto* c = std::any_cast<draw::Color>(&item->representedObject())) {
        // The colour is copied out of the item before rebuildItems replaces the menu the item
        // belongs to; nothing below may use item after that call.
        selected_ = *c;
        hasSelected_ = true;
        if (item->tag() != kCustomTag) rebuildItems();  // a custom entry no longer needed goes
        sendColor();
    }
}

void ZUIColorWellPopUpButton::panelColorPicked(kit::Object*) {
    if (!panelWell_) return;
    setSelectedColor(panelWell_->color());
    sendColor();
}

void ZUIColorWellPopUpButton::sendColor() {
    // Without an action nothing is sent.
    if (action_) kit::Control::sendAction(action_, target_);
}

const kit::ActionTable& ZUIColorWellPopUpButton::actionTable() const {
    // Built on the first call and shared by all buttons. The base class's table is passed in along
    // with the two selectors used here.
    static const kit::ActionTable table = kit::ActionTable::of<ZUIColorWellPopUpButton>(
        kit::PopUpButton::actionTable(), {{"_colorWellPopUpItemChosen:", &ZUIColorWellPopUpButton::itemChosen},
                                          {"_colorWellPopUpPanelColor:", &ZUIColorWellPopUpButton::panelColorPicked}});
    return table;
}
