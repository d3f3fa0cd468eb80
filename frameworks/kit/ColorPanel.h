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
//   palette        under them, by its pop-up, one of two pages:
//                  swatches  named colours, then the user's swatches (the
//                            Add button keeps the colour in effect; they are
//                            stored in the user defaults)
//                  patterns  fill patterns of eight by eight points in the
//                            last plain colour on white; a click picks the
//                            pattern colour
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

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/Color.h"
#include "kit/Window.h"

namespace kit {

class Button;
class ColorWell;
class Control;
class PopUpButton;
class Slider;
class TextField;

// Posted on the default centre with the panel as object whenever its colour
// changes, by the user or by setColor.
inline constexpr const char* ColorPanelColorDidChangeNotification = "ColorPanelColorDidChangeNotification";

// A page the application adds to the palette (a picker of its own). Its
// title is listed in the page pop-up after the panel's own pages; the panel
// shows its view under the pop-up while it is chosen and tells it every
// colour the panel shows.
class ColorPickerPage {
public:
    virtual ~ColorPickerPage() = default;
    // The page's mode number (which page the panel is on).
    virtual int currentMode() const = 0;
    virtual std::string buttonToolTip() const = 0;
    // The bit of the picker mask that offers this page.
    virtual unsigned pickerMaskBit() const { return 1u << 0; }
    // The page's view, asked once; the panel keeps it.
    virtual std::unique_ptr<View> makeView() = 0;
    virtual void setColor(const draw::Color&) {}
    // Whether the panel's opacity row shows with this page (a page with
    // opacity of its own hides it, and the colours it picks keep their alpha).
    virtual bool showsPanelOpacity() const { return true; }
    // The least height the page's view can be given where the screen is too
    // short for the panel (0: it keeps the height it was made with).
    virtual double minimumViewHeight() const { return 0; }
};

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

    // ---- pages the application adds
    // Offered in every panel (made or not) whose picker mask has the page's bit.
    static void addPickerPage(std::shared_ptr<ColorPickerPage> page);
    static void setPickerMask(unsigned mask);
    // The frame autosave name the shared panel takes when it is made (and now, when it exists).
    static void setSharedFrameAutosaveName(std::string name);
    static unsigned pickerMask();
    // The offered added pages, in pop-up order.
    std::vector<ColorPickerPage*> offeredPickerPages() const;
    // The added page shown (its mode), -1 while one of the panel's own shows.
    int currentMode() const;
    // Shows the offered added page of that mode; false when none is offered.
    bool setCurrentMode(int mode);

    // ---- the palette: swatches and patterns
    enum class Page { Swatches = 0, Patterns = 1 };
    Page page() const { return page_; }
    void setPage(Page page);
    // The swatch page's named colours, in order.
    static const std::vector<std::pair<std::string, draw::Color>>& namedSwatches();
    // The user's swatches, oldest first (at most MaxUserSwatches; adding
    // more drops the oldest). Read from the user defaults when the panel is made.
    static constexpr std::size_t MaxUserSwatches = 22;
    static constexpr const char* UserSwatchesDefaultsKey = "ColorPanelUserSwatches";
    const std::vector<draw::Color>& userSwatches() const { return userSwatches_; }
    // Adds a swatch (a pattern is not kept) and stores the list.
    void addUserSwatch(const draw::Color& color);
    // The user clicked swatch index (named ones first): it is picked.
    void swatchClicked(std::size_t index);
    // The pattern page: how many patterns, and the colour of one in the last
    // plain colour on white (clear beyond the last).
    static std::size_t numberOfPatterns();
    draw::Color patternColorAtIndex(std::size_t index) const;
    // The user clicked pattern index: its pattern colour is picked.
    void patternClicked(std::size_t index);
    // The colour the patterns are drawn in: the last plain colour shown.
    const draw::Color& patternForegroundColor() const { return patternForeground_; }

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
    void pageChosen(Object* sender);
    void addSwatchPressed(Object* sender);
    void paletteClicked(Object* sender);
    const ActionTable& actionTable() const override;
    PopUpButton& pagePopUp() const { return *pagePopUp_; }
    Button& addSwatchButton() const { return *addSwatch_; }

    // Tests: hides the panel, detaches the well and restores the first-use
    // settings (black, no alpha, continuous, RGB, changeColor: along the chain,
    // the swatch page with the user's swatches read again from the defaults);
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
    // The palette's parts (ColorPanelPages.cpp).
    void makePages();
    void loadUserSwatches();
    double pagesHeight() const;
    void layoutPages(double top, double height);
    void refreshPages();
    void refreshPickerPages();
    ColorPickerPage* shownPickerPage() const;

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

    Page page_ = Page::Swatches;
    std::vector<draw::Color> userSwatches_;
    draw::Color patternForeground_ = draw::Color::blackColor();
    PopUpButton* pagePopUp_ = nullptr;
    Button* addSwatch_ = nullptr;
    Control* swatchGrid_ = nullptr;
    Control* patternGrid_ = nullptr;
    // The added page shown (index into offeredPickerPages), -1 for none, and the views made so far.
    int pickerPage_ = -1;
    std::vector<std::pair<ColorPickerPage*, View*>> pickerViews_;
    std::vector<double> pickerViewHeights_;  // each view's height as made
};

}  // namespace kit
