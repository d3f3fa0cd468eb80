#pragma once
// kit::ColorPanel: the application's one floating colour panel. It shows a
// colour and lets the user pick another:
//
//   colour wheel   hue around the circle, saturation from the centre out, at
//                  the brightness of the brightness slider
//   sliders        red, green and blue (0-255) or hue (0-360 degrees),
//                  saturation and brightness (0-100 %), by the mode pop-up
//   opacity        0-100 %; shown only while showsAlpha is set (colours the
//                  user picks are opaque otherwise)
//   hex field      "#rrggbb" (or "rrggbb", "#rgb"); anything else beeps,
//                  shows the colour in effect again and sends nothing
//
// What the user picks goes to the active colour well when one is attached
// (the well takes the colour and sends its own action); otherwise the
// panel's action (changeColor:) is sent to its target, or along the main
// window's responder chain with the panel as the sender (the receiver reads
// color()). The panel's own window and views never receive it, so the chain
// is the main window's even while the panel is key. A continuous panel sends
// while the user drags; otherwise once at the end of each drag.
//
// The panel floats above the document windows and never becomes the main
// window.

#include <optional>
#include <string>

#include "draw/Color.h"
#include "kit/Window.h"

namespace kit {

class ColorWell;
class PopUpButton;
class Slider;
class TextField;

// Posted on the default centre with the panel as object whenever its colour
// changes, by the user or by setColor.
inline constexpr const char* ColorPanelColorDidChangeNotification = "ColorPanelColorDidChangeNotification";

class ColorPanel : public Window {
public:
    // The shared panel, made on first use.
    static ColorPanel& shared();
    // Whether the shared panel has been made (asking does not make it).
    static bool sharedColorPanelExists();
    // Whether the shared panel exists and is on screen.
    static bool isSharedColorPanelVisible();

    ~ColorPanel() override;
    bool canBecomeMainWindow() const override { return false; }

    // ---- the colour
    const draw::Color& color() const { return color_; }
    // Shows color; sends nothing.
    void setColor(const draw::Color& color);

    // ---- options
    bool showsAlpha() const { return showsAlpha_; }
    void setShowsAlpha(bool on);
    // The opacity setting of the shared panel: applied at once when the
    // panel exists, else when it is made (the panel is not made for it).
    static void setSharedShowsAlpha(bool on);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool on);
    // The slider set on show.
    enum class Mode { RGB = 0, HSB = 1 };
    Mode mode() const { return mode_; }
    void setMode(Mode mode);

    // ---- sending
    Selector action() const { return action_; }
    void setAction(Selector action) { action_ = action; }
    Responder* target() const { return target_; }
    void setTarget(Responder* target) { target_ = target; }  // non-owning; null: the chain

    // ---- showing
    // Brings the panel to the front as a floating utility window.
    void orderFrontPanel();

    // ---- colour wells
    // The well that takes the panel's colours, or none. Attaching a well
    // shows its colour; the previous well is deactivated. Closing the panel
    // deactivates the attached well.
    ColorWell* attachedColorWell() const { return well_; }
    void attachColorWell(ColorWell* well);
    // Forgets well when it is the attached one (the well calls this when it
    // deactivates or goes away).
    void detachColorWell(ColorWell* well);

    // ---- what the user does (the controls call these; tests may too)
    // The user picked color: shown, then sent.
    void userPickedColor(const draw::Color& color);
    // The hex field's text entered: a colour is picked, anything else beeps.
    void hexEntered(const std::string& text);
    // "#rrggbb", "rrggbb", "#rgb" or "rgb" (hex digits, either case, spaces
    // around ignored); none otherwise.
    static std::optional<draw::Color> colorFromHexString(const std::string& text);

    // ---- the controls (for tests and the screenshot)
    View& colorWheel() const { return *wheel_; }
    PopUpButton& modePopUp() const { return *modePopUp_; }
    // index 0..2: red, green, blue in RGB mode; hue, saturation, brightness in HSB mode.
    Slider& componentSlider(int index) const { return *sliders_[index]; }
    Slider& opacitySlider() const { return *opacity_; }
    TextField& hexField() const { return *hex_; }

    // ---- actions of the controls
    void modeChosen(Object* sender);
    void componentSliderMoved(Object* sender);
    void opacitySliderMoved(Object* sender);
    void hexFieldEntered(Object* sender);
    void wheelMoved(Object* sender);
    const ActionTable& actionTable() const override;

    // Tests: hides the panel, detaches the well and restores the first-use
    // settings (black, no alpha, continuous, RGB, changeColor: along the chain);
    // the shared opacity setting is cleared too.
    void resetForTesting();

private:
    ColorPanel();
    void layoutParts();
    void showColor();
    bool sendToChain();
    bool belongsToPanel(const Responder* responder) const;
    draw::Color colorFromSliders() const;
    draw::Color opaqueUnlessAlphaShown(const draw::Color& color) const;

    draw::Color color_;
    // Hue and saturation as the user set them: a grey or black colour has
    // none of its own, so the wheel and sliders keep these meanwhile.
    double hue_ = 0, saturation_ = 0;
    bool showsAlpha_ = false;
    bool continuous_ = true;
    bool showing_ = false;  // controls are being brought in step; their actions are ignored
    Mode mode_ = Mode::RGB;
    Selector action_{"changeColor:"};
    Responder* target_ = nullptr;
    ColorWell* well_ = nullptr;

    View* wheel_ = nullptr;
    View* swatch_ = nullptr;
    PopUpButton* modePopUp_ = nullptr;
    TextField* labels_[3] = {};
    Slider* sliders_[3] = {};
    TextField* values_[3] = {};
    TextField* opacityLabel_ = nullptr;
    Slider* opacity_ = nullptr;
    TextField* opacityValue_ = nullptr;
    TextField* hexLabel_ = nullptr;
    TextField* hex_ = nullptr;
};

}  // namespace kit
