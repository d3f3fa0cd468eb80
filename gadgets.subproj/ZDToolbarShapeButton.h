#pragma once
// ZDToolbarShapeButton: the toolbar's "CombineShapes" button. It shows the
// "CombineShapes" picture tinted by the user default "ToolbarItemTint"
// ("Automatic" follows the window's light or dark palette; "Dark" and
// "Light" pick DarkToolColor or LightToolColor), dimmed when disabled and
// again while its window is not the key window, and drawn 2 points smaller
// on each side in a small tool bar. A press pops up the combine menu (the
// button's action).

#include <memory>
#include <string>

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "kit/Button.h"

namespace kit {
class Window;
}

class ZDToolbarShapeButton : public kit::Button {
public:
    static constexpr const char* TintDefaultsKey = "ToolbarItemTint";
    static constexpr const char* PictureName = "CombineShapes";

    explicit ZDToolbarShapeButton(const draw::Rect& frame);
    ~ZDToolbarShapeButton() override;

    // The named colour the picture takes for a tint value in a light or dark
    // palette (an unknown value counts as "Automatic").
    static const char* tintColorName(const std::string& tint, bool dark);
    // The opacity the picture is drawn at.
    static double pictureOpacity(bool enabled, bool keyWindow) { return (enabled ? 1.0 : 0.4) * (keyWindow ? 1.0 : 0.4); }
    // The picture as the button shows it, at a device scale.
    static std::shared_ptr<const draw::Image> picture(draw::Size size, double scale, const std::string& colorName,
                                                      double opacity, bool small);

    // The window whose key state dims the picture (only compared, never
    // followed after this call).
    void setWindow(const kit::Window* window);
    // The tool bar shows its items small.
    void setSmallSize(bool on);
    void setEnabled(bool on) override;
    // The button draws no highlight of its own.
    void setHighlighted(bool) override {}

    bool windowIsKey() const { return key_; }
    // The colour name the picture has now.
    const std::string& colorName() const { return colorName_; }
    // Makes the picture again (tint, palette, key state or size changed).
    void tintsDidChange();

private:
    const void* window_ = nullptr;
    bool key_ = true, small_ = false;
    std::string colorName_;
    fnd::ObserverToken tintObserver_;
    fnd::ObserverToken colorsObserver_, becameKey_, resignedKey_;
};
