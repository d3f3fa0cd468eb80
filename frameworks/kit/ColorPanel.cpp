/*
 * Shows one colour through a wheel, a swatch, sliders, a hex field and added pages, and lets the
 * user change it through them. A control's action builds a colour and hands it to
 * userPickedColor(), which stores it with setColor() and then tells the attached well, the target
 * or the responder chain. setColor() calls showColor() for plain colours, which writes the values
 * back into the controls while showing_ keeps their actions from counting as picks. hue_ and
 * saturation_ are kept beside color_, because grey and black cannot carry them. layoutParts()
 * sizes the window to its parts.
 */
#include "kit/ColorPanel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "foundation/NotificationCenter.h"
#include "kit/Application.h"
#include "kit/ColorPanelLayout.h"
#include "kit/ColorWell.h"
#include "kit/FloatingPanel.h"
#include "kit/Accessibility.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TextField.h"

namespace kit {

namespace {

using namespace colorpanel;
constexpr double WheelSize = 180;
constexpr double MinimumWheelSize = 90;  // still a wheel one can pick from

// The one panel's layout state (a layout resizes the window, which reports it).
bool& layingOut() {
    static bool on = false;
    return on;
}
// The height the last layoutParts() settled on. The resize observer compares the window with it to
// tell a change from outside.
double& laidOutHeight() {
    static double h = 0;
    return h;
}
constexpr double SwatchWidth = 60;
constexpr double LabelWidth = 78;
constexpr double ValueWidth = 40;

constexpr double Pi = 3.14159265358979323846;

// NaN and both infinities become 0; std::clamp alone would let NaN through to the colour.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// Rounds to a whole number for the value labels: 63.75, a quarter of 255, reads "64".
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// The hue wheel: hue around the circle (red to the right, counter-clockwise),
// saturation from the centre out, at the panel's brightness. A press picks
// and a drag follows the pointer; the action goes to the panel.
class ColorWheelView : public Control {
public:
    explicit ColorWheelView(const draw::Rect& frame) : Control(frame) { setContinuous(true); }
    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::ColorWell; }
    // A click in the panel picks at once, even while a document window is key.
    bool acceptsFirstMouse(const Event*) const override { return true; }

    double hue() const { return hue_; }
    double saturation() const { return saturation_; }
    void setFrame(const draw::Rect& frame) override {
        // The cached picture is made for one size, so a new size drops it and the next drawRect()
        // makes another. A mere move keeps it.
        if (frame.size != this->frame().size) image_.reset();
        Control::setFrame(frame);
    }
    void setHueSaturationBrightness(double h, double s, double b) {
        if (h == hue_ && s == saturation_ && b == brightness_) return;
        hue_ = h;
        saturation_ = s;
        // The picture depends on size and brightness; a new hue or saturation moves the marker
        // alone, without the per-pixel work of makeImage().
        if (b != brightness_) image_.reset();
        brightness_ = b;
        setNeedsDisplay(true);
    }

    // Hue and saturation of a point of the view (clamped to the rim).
    void pick(draw::Point p) {
        const draw::Rect r = bounds();
        const double radius = std::min(r.size.width, r.size.height) / 2;
        // A view without area has no rim to measure against, and the division below would fail;
        // the hue and saturation stay as they were.
        if (radius <= 0) return;
        const double dx = p.x - r.size.width / 2, dy = p.y - r.size.height / 2;
        // atan2 gives -0.5 to 0.5 of a turn, and the lower half is moved up by 1. On a 180-point
        // wheel the point (90, 45) has dx 0 and dy -45: angle -0.25, hue 0.75, saturation 45 / 90
        // = 0.5.
        double angle = std::atan2(dy, dx) / (2 * Pi);
        if (angle < 0) angle += 1;
        // Adding 1 to a tiny negative angle can round to exactly 1, which is the same red as 0;
        // this keeps the hue below 1.
        hue_ = angle >= 1 ? 0 : angle;
        saturation_ = std::min(1.0, std::hypot(dx, dy) / radius);
        setNeedsDisplay(true);
    }

    void mouseDown(const Event& down) override {
        if (!isEnabled()) return;
        pick(locationOf(down));
        if (isContinuous()) sendAction();
        trackPress(down, [&](const Event& e, bool) {
            const double h = hue_, s = saturation_;
            pick(locationOf(e));
            // While continuous, a drag sends when the pick has changed, and the release sends even
            // without a move, so the target gets a last action at the end. When not continuous,
            // the single action follows the tracking.
            if (isContinuous() && (e.type == EventType::LeftMouseUp || h != hue_ || s != saturation_)) sendAction();
            return true;
        });
        if (!isContinuous()) sendAction();
    }

    void drawRect(const draw::Rect&, draw::Context& ctx) override {
        const draw::Rect r = bounds();
        const double side = std::min(r.size.width, r.size.height);
        if (side < 2) return;
        // Made at the first draw after a reset. If no image can be made, the ring and marker are
        // still drawn and the next draw tries again.
        if (!image_) makeImage(int(side));
        const draw::Rect disc((r.size.width - side) / 2, (r.size.height - side) / 2, side, side);
        if (image_) ctx.drawImage(*image_, disc);
        ctx.setLineWidth(1);
        ctx.stroke(draw::BezierPath::oval(draw::insetRect(disc, 0.5, 0.5)), draw::Color::grayColor());
        // The marker of the colour in effect.
        const double radius = side / 2;
        const double a = hue_ * 2 * Pi;
        const draw::Point c(r.size.width / 2 + std::cos(a) * saturation_ * radius,
                            r.size.height / 2 + std::sin(a) * saturation_ * radius);
        const draw::Rect marker(c.x - 4, c.y - 4, 8, 8);
        // Black on a bright wheel and white on a dim one, so that the marker stands out;
        // brightness 0.5 itself gets white.
        ctx.stroke(draw::BezierPath::oval(marker), brightness_ > 0.5 ? draw::Color::blackColor()
                                                                     : draw::Color::whiteColor());
    }

private:
    void makeImage(int side) {
        // Starts as zeros, which is fully transparent, so the corners outside the disc need no
        // writing.
        std::vector<std::uint8_t> px(std::size_t(side) * side * 4, 0);
        const double radius = side / 2.0;
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                // Measured from the pixel's centre, with y turned upward to agree with pick(). At
                // side 180, pixel (0, 0) lies at (-89.5, 89.5), about 126.6 from the centre and
                // beyond the radius of 90, so it stays transparent.
                const double dx = i + 0.5 - radius, dy = radius - (j + 0.5);  // row 0 is the top
                const double dist = std::hypot(dx, dy);
                if (dist > radius) continue;
                double h = std::atan2(dy, dx) / (2 * Pi);
                if (h < 0) h += 1;
                const draw::Color c = draw::Color::calibratedHSB(h >= 1 ? 0 : h, dist / radius, brightness_);
                // Premultiplied ARGB32 in native byte order (opaque inside the disc).
                const std::uint32_t v = 0xff000000u | (std::uint32_t(std::lround(c.red() * 255)) << 16) |
                                        (std::uint32_t(std::lround(c.green() * 255)) << 8) |
                                        std::uint32_t(std::lround(c.blue() * 255));
                std::memcpy(&px[(std::size_t(j) * side + i) * 4], &v, 4);
            }
        auto made = draw::Image::fromBitmap(side, side, side * 4, px.data());
        if (made) image_ = *made;
    }

    double hue_ = 0, saturation_ = 0, brightness_ = 0;
    draw::Image::Ptr image_;
};

// The panel's sliders also act on the click that brings the panel forward.
class PanelSlider : public Slider {
public:
    using Slider::Slider;
    bool acceptsFirstMouse(const Event*) const override { return true; }
};

// The colour in effect, over a checkerboard so that opacity shows.
class SwatchView : public View {
public:
    explicit SwatchView(const draw::Rect& frame) : View(frame) {}
    void setColor(const draw::Color& c) {
        color_ = c;
        setNeedsDisplay(true);
    }
    void drawRect(const draw::Rect&, draw::Context& ctx) override {
        const draw::Rect r = bounds();
        const double cell = 6;
        ctx.fillRect(r, draw::Color::whiteColor());
        // Cells at the right and top edges are cut to the bounds: at a height of 40 the seventh
        // row starts at 36 and is 4 high. The colour is filled over the cells afterwards, so an
        // opaque one hides them.
        for (double y = 0; y < r.size.height; y += cell)
            for (double x = 0; x < r.size.width; x += cell)
                if ((int(x / cell) + int(y / cell)) % 2)
                    ctx.fillRect({x, y, std::min(cell, r.size.width - x), std::min(cell, r.size.height - y)},
                                 draw::Color::lightGrayColor());
        ctx.fillRect(r, color_);
        ctx.setLineWidth(1);
        ctx.stroke(draw::BezierPath::rect(draw::insetRect(r, 0.5, 0.5)), draw::Color::grayColor());
    }

private:
    draw::Color color_ = draw::Color::blackColor();
};

// Null until shared() first makes the panel, and null again once that panel is destroyed. The
// static questions about the panel test it, so asking does not create one.
ColorPanel* gShared = nullptr;
// Holds the choice made before the panel exists, so that setting it need not make the panel;
// shared() applies it on creation.
bool gSharedShowsAlpha = false;

}  // namespace

// ---- the shared panel ------------------------------------------------------------------------

namespace {
std::string& sharedAutosaveName() {
    static std::string name;
    return name;
}
}  // namespace

ColorPanel& ColorPanel::shared() {
    if (!gShared) {
        // gShared is set only after the constructor returns, so code run from the constructor must
        // not call shared(): it would start a second panel.
        gShared = new ColorPanel();  // lives for the process, like the font panel
        gShared->setShowsAlpha(gSharedShowsAlpha);
        if (!sharedAutosaveName().empty()) gShared->setFrameAutosaveName(sharedAutosaveName());
    }
    return *gShared;
}

void ColorPanel::setSharedFrameAutosaveName(std::string name) {
    sharedAutosaveName() = std::move(name);
    if (gShared) gShared->setFrameAutosaveName(sharedAutosaveName());
}

void ColorPanel::setSharedShowsAlpha(bool on) {
    gSharedShowsAlpha = on;
    if (gShared) gShared->setShowsAlpha(on);
}

bool ColorPanel::sharedColorPanelExists() { return gShared != nullptr; }

bool ColorPanel::isSharedColorPanelVisible() { return gShared && gShared->isVisible(); }

ColorPanel::ColorPanel()
    : Window(draw::Rect(560, 200, PanelWidth, 420),
             WindowStyle::Titled | WindowStyle::Closable | WindowStyle::UtilityWindow),
      color_(draw::Color::blackColor()) {
    setTitle("Colors");
    setLevel(WindowLevel::Floating);
    View* content = contentView();

    auto wheel = std::make_unique<ColorWheelView>(draw::Rect{0, 0, WheelSize, WheelSize});
    wheel->setTarget(this);
    wheel->setAction(Selector("wheelMoved:"));
    wheel->setAccessibilityTitle("Color Wheel");
    wheel_ = content->addSubview(std::move(wheel));
    swatch_ = content->addSubview(std::make_unique<SwatchView>(draw::Rect{0, 0, SwatchWidth, 40}));

    modePopUp_ = content->addSubview(std::make_unique<PopUpButton>(draw::Rect{0, 0, 160, RowHeight}));
    modePopUp_->addItemsWithTitles({"RGB Sliders", "HSB Sliders"});
    modePopUp_->selectItemAtIndex(0);
    modePopUp_->setTarget(this);
    modePopUp_->setAction(Selector("modeChosen:"));

    auto label = [&](const std::string& text, double width) {
        return content->addSubview(TextField::labelWithString({0, 0, width, 20}, text));
    };
    auto slider = [&](Selector action) {
        auto* s = content->addSubview(std::make_unique<PanelSlider>(draw::Rect{0, 0, 120, 20}));
        s->setTarget(this);
        s->setAction(action);
        s->setContinuous(true);
        return s;
    };
    // The labels start empty and the sliders without a range of their own; setMode() below fills
    // in both for the chosen mode.
    for (int i = 0; i < 3; ++i) {
        labels_[i] = label("", LabelWidth);
        sliders_[i] = slider(Selector("componentSliderMoved:"));
        sliders_[i]->setTag(i);
        values_[i] = label("", ValueWidth);
    }
    opacityLabel_ = label("Opacity", LabelWidth);
    opacity_ = slider(Selector("opacitySliderMoved:"));
    opacity_->setMaxValue(100);
    opacityValue_ = label("", ValueWidth);

    hexLabel_ = label("Hex Color #", LabelWidth);
    hex_ = content->addSubview(std::make_unique<TextField>(draw::Rect{0, 0, 100, 22}));
    hex_->setTarget(this);
    hex_->setAction(Selector("hexFieldEntered:"));

    // The pages are made before setMode(), which already runs showColor() and with it
    // refreshPages(). The observers come after the first layout, when laidOutHeight() has its
    // value.
    makePages();
    setMode(Mode::RGB);
    layoutParts();
    showColor();

    // Made shorter from outside (framed on a short screen, or moved onto
    // one): the parts are laid out again for the height it has.
    fnd::NotificationCenter::defaultCenter().addObserver(this, WindowDidResizeNotification, this,
                                                         [this](const fnd::Notification&) {
                                                             // layoutParts() resizes the window itself; without
                                                             // this test its own resize would start a layout
                                                             // inside the layout.
                                                             if (layingOut() || !contentView()) return;
                                                             // Taller than its parts (a frame kept from
                                                             // another page): back to their height. Shorter:
                                                             // only an added page gives up height, and a
                                                             // frame set on purpose is otherwise kept.
                                                             const double h = frame().size.height;
                                                             // With 420 laid out, a window made 500 high is laid
                                                             // out again in either case, while one made 380 high
                                                             // is laid out again only if an added page is shown.
                                                             if (h > laidOutHeight() + 0.5 ||
                                                                 (shownPickerPage() && h != laidOutHeight()))
                                                                 layoutParts();
                                                         });
    // Closing the panel ends the attached well's session with it.
    fnd::NotificationCenter::defaultCenter().addObserver(this, WindowWillCloseNotification, this,
                                                         [this](const fnd::Notification&) {
                                                             if (well_) well_->deactivate();
                                                         });
}

ColorPanel::~ColorPanel() {
    // The observers' functions capture this, so they must be gone before the panel is.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (gShared == this) gShared = nullptr;
}

const ActionTable& ColorPanel::actionTable() const {
    using P = ColorPanel;
    // Built once and chained to the window's table, so window actions still resolve. A name here
    // has to be spelled like the Selector given to the control.
    static const ActionTable table = ActionTable::of<P>(Window::actionTable(),
                                                        {{"modeChosen:", &P::modeChosen},
                                                         {"componentSliderMoved:", &P::componentSliderMoved},
                                                         {"opacitySliderMoved:", &P::opacitySliderMoved},
                                                         {"hexFieldEntered:", &P::hexFieldEntered},
                                                         {"wheelMoved:", &P::wheelMoved},
                                                         {"pageChosen:", &P::pageChosen},
                                                         {"addSwatchPressed:", &P::addSwatchPressed},
                                                         {"paletteClicked:", &P::paletteClicked}});
    return table;
}

// ---- colour and options ----------------------------------------------------------------------

void ColorPanel::setColor(const draw::Color& color) {
    // Setting a colour updates the display and posts the notification, but does not call the well
    // or the target; that is left to userPickedColor(). The pattern branch returns before hue_,
    // saturation_ and patternForeground_ are touched.
    if (color.isPattern()) {
        // A pattern stays one; the sliders keep the last plain colour's values.
        color_ = color;
        static_cast<SwatchView*>(swatch_)->setColor(color_);
        if (ColorPickerPage* page = shownPickerPage()) page->setColor(color_);
        fnd::NotificationCenter::defaultCenter().post(ColorPanelColorDidChangeNotification, this);
        return;
    }
    // Named colours are shown by their components.
    color_ = color.usingRGB().value_or(draw::Color::blackColor());
    // Patterns have returned above, so this keeps the last plain colour while a pattern is in
    // effect.
    patternForeground_ = color_;
    // Grey has no hue, and black has neither hue nor saturation, so the remembered values survive
    // them. After pure blue, black keeps hue 2/3 and saturation 1; a middle grey keeps the hue and
    // sets the saturation to 0.
    if (color_.saturation() > 0) hue_ = color_.hue();
    if (color_.brightness() > 0) saturation_ = color_.saturation();
    showColor();
    // The page gets the colour as it was passed in, not the RGB form stored in color_.
    if (ColorPickerPage* page = shownPickerPage()) page->setColor(color);
    fnd::NotificationCenter::defaultCenter().post(ColorPanelColorDidChangeNotification, this);
}

void ColorPanel::setShowsAlpha(bool on) {
    if (on == showsAlpha_) return;
    showsAlpha_ = on;
    layoutParts();
}

void ColorPanel::setContinuous(bool on) {
    continuous_ = on;
    for (Slider* s : sliders_) s->setContinuous(on);
    opacity_->setContinuous(on);
    static_cast<ColorWheelView*>(wheel_)->setContinuous(on);
}

void ColorPanel::setMode(Mode mode) {
    mode_ = mode;
    modePopUp_->selectItemAtIndex(mode == Mode::RGB ? 0 : 1);
    static const char* rgb[] = {"Red", "Green", "Blue"};
    static const char* hsb[] = {"Hue", "Saturation", "Brightness"};
    for (int i = 0; i < 3; ++i) {
        labels_[i]->setStringValue(mode == Mode::RGB ? rgb[i] : hsb[i]);
        // The ranges change before showColor() writes values on the new scale: a red of 0.5 stands
        // at 127.5 of 255, a hue of 0.5 at 180 of 360.
        sliders_[i]->setMaxValue(mode == Mode::RGB ? 255 : (i == 0 ? 360 : 100));
    }
    showColor();
}

draw::Color ColorPanel::opaqueUnlessAlphaShown(const draw::Color& c) const {
    // An added page with opacity of its own, and patterns, keep what they picked.
    if (c.isPattern()) return c;
    if (ColorPickerPage* page = shownPickerPage(); page && !page->showsPanelOpacity()) return c;
    // While no opacity is shown, what the user picks is made opaque, even if the colour in effect
    // was set by code with an alpha of 0.4.
    return showsAlpha_ ? c : c.withAlpha(1);
}

// ---- layout and display ----------------------------------------------------------------------

// From the top: the wheel beside the swatch, the mode pop-up, three sliders,
// the opacity slider (only while alpha shows), the hex field.
void ColorPanel::layoutParts() {
    layingOut() = true;
    // Clears the flag on every way out of the function, so the resize observer is not left
    // switched off.
    struct Done {
        ~Done() { layingOut() = false; }
    } done;
    ColorPickerPage* page = shownPickerPage();
    const bool opacityShown = showsAlpha_ && !(page && !page->showsPanelOpacity());
    // Mode pop-up, three sliders, opacity if shown, hex field: five or six rows.
    const int rows = 1 + 3 + (opacityShown ? 1 : 0) + 1;
    // A shown page starts from the height it was made with.
    View* pageView = nullptr;
    double made = 0;
    for (std::size_t i = 0; i < pickerViews_.size(); ++i)
        if (pickerViews_[i].first == page) {
            pageView = pickerViews_[i].second;
            made = pickerViewHeights_[i];
            // Undoes what an earlier layout took from the page; otherwise a page shortened on a
            // small screen would stay short on a larger one.
            pageView->setFrameSize({pageView->frame().size.width, made});
        }
    double wheelSize = WheelSize;
    // This sum has to agree with the steps top takes below; a row added there needs its height and
    // gap here too.
    double height = 2 * Margin + wheelSize + RowGap * 2 + rows * RowHeight + (rows - 1) * RowGap + pagesHeight();
    setContentSize({PanelWidth, height});
    // The window is kept inside its screen's work area; where that is too
    // short for every part, the page gives up height down to its least, then
    // the wheel down to its least, so that no part is cut off at the top.
    double shortBy = height - frame().size.height;
    if (pageView && shortBy > 0.5 && page->minimumViewHeight() > 0) {
        // If 600 was asked for and 540 given, 60 are missing. A page made 200 high with a least
        // height of 160 gives 40, and the wheel gives the other 20, going from 180 to 160.
        const double given = std::min(shortBy, std::max(0.0, made - page->minimumViewHeight()));
        pageView->setFrameSize({pageView->frame().size.width, made - given});
        height -= given;
        shortBy -= given;
    }
    if (shortBy > 0.5) {
        const double given = std::min(shortBy, WheelSize - MinimumWheelSize);
        wheelSize -= given;
        height -= given;
    }
    if (height != frame().size.height) setContentSize({PanelWidth, height});
    if (View* content = contentView()) content->setFrame({0, 0, PanelWidth, height});
    laidOutHeight() = height;

    double top = Margin;
    // top counts downward from the upper edge while y runs upward: at height 500 with top at 10, a
    // wheel of 180 has y 310. A smaller wheel is centred in the width of the full one.
    wheel_->setFrame({Margin + (WheelSize - wheelSize) / 2, height - top - wheelSize, wheelSize, wheelSize});
    swatch_->setFrame({PanelWidth - Margin - SwatchWidth, height - top - 40, SwatchWidth, 40});
    top += wheelSize + 2 * RowGap;

    // Centres a part of height h in the current row. It reads top by reference, so a row's parts
    // must be placed before top moves on.
    auto rowY = [&](double h) { return height - top - RowHeight + (RowHeight - h) / 2; };
    modePopUp_->setFrame({Margin, rowY(RowHeight), PanelWidth - 2 * Margin, RowHeight});
    top += RowHeight + RowGap;

    const double sliderWidth = PanelWidth - 2 * Margin - LabelWidth - ValueWidth - 8;
    auto sliderRow = [&](TextField* l, Slider* s, TextField* v, bool shown) {
        l->setHidden(!shown);
        s->setHidden(!shown);
        v->setHidden(!shown);
        // A hidden row leaves top where it is, so the rows after it move up and leave no gap.
        if (!shown) return;
        l->setFrame({Margin, rowY(20), LabelWidth, 20});
        s->setFrame({Margin + LabelWidth, rowY(20), sliderWidth, 20});
        v->setFrame({PanelWidth - Margin - ValueWidth, rowY(20), ValueWidth, 20});
        top += RowHeight + RowGap;
    };
    for (int i = 0; i < 3; ++i) sliderRow(labels_[i], sliders_[i], values_[i], true);
    sliderRow(opacityLabel_, opacity_, opacityValue_, opacityShown);

    hexLabel_->setFrame({Margin, rowY(20), LabelWidth, 20});
    hex_->setFrame({Margin + LabelWidth, rowY(22), 100, 22});
    top += RowHeight + RowGap;
    layoutPages(top, height);
}

// Brings every control in step with the colour, without their actions.
void ColorPanel::showColor() {
    // The control actions return at once while this is set, so writing values into the controls
    // cannot be taken for a pick by the user.
    showing_ = true;
    const double b = color_.brightness();
    static_cast<ColorWheelView*>(wheel_)->setHueSaturationBrightness(hue_, saturation_, b);
    static_cast<SwatchView*>(swatch_)->setColor(color_);
    double v[3];
    if (mode_ == Mode::RGB) {
        v[0] = color_.red() * 255;
        v[1] = color_.green() * 255;
        v[2] = color_.blue() * 255;
    } else {
        // Taken from the remembered values, not from color_, so the sliders hold their place when
        // the colour is grey or black.
        v[0] = hue_ * 360;
        v[1] = saturation_ * 100;
        v[2] = b * 100;
    }
    for (int i = 0; i < 3; ++i) {
        sliders_[i]->setDoubleValue(v[i]);
        values_[i]->setStringValue(number(v[i]));
    }
    opacity_->setDoubleValue(color_.alpha() * 100);
    opacityValue_->setStringValue(number(color_.alpha() * 100) + "%");
    std::string hex = color_.hexString();
    // The label before the field already ends in "#".
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    hex_->setStringValue(hex);
    refreshPages();
    showing_ = false;
}

void ColorPanel::orderFrontPanel() { orderFrontFloatingPanel(*this); }

// ---- wells -----------------------------------------------------------------------------------

void ColorPanel::attachColorWell(ColorWell* well) {
    if (well == well_) return;
    ColorWell* previous = well_;
    // well_ is null while the previous well is deactivated, so a detachColorWell() made from there
    // finds no match. The new well is stored after that and then gives the panel its colour.
    well_ = nullptr;
    if (previous) previous->deactivate();
    well_ = well;
    if (well_) setColor(well_->color());
}

void ColorPanel::detachColorWell(ColorWell* well) {
    // A detach from a well that is no longer the attached one is ignored, so it cannot drop its
    // successor.
    if (well && well == well_) well_ = nullptr;
}

// ---- what the user does ----------------------------------------------------------------------

void ColorPanel::userPickedColor(const draw::Color& picked) {
    // The panel takes the colour first, so that whoever is told next can read it back. With a well
    // attached, the panel's own target and the chain are not called.
    setColor(opaqueUnlessAlphaShown(picked));
    if (well_) {
        // The active well takes the colour and tells its own target.
        ColorWell* well = well_;
        // The well gets color_, with the opacity rule applied, and not the raw pick. The local
        // pointer stays the same for both calls even if well_ changes in between.
        well->setColor(color_);
        well->sendAction();
        return;
    }
    if (target_) Application::shared().sendAction(action_, target_, this);
    else sendToChain();
}

bool ColorPanel::belongsToPanel(const Responder* r) const {
    if (r == this) return true;
    if (auto* v = dynamic_cast<const View*>(r)) return v->window() == this;
    // The test of r matters: without a delegate the cast gives null, and a null r would then count
    // as the panel's own.
    return r && r == dynamic_cast<const Responder*>(delegate());
}

// The chain of a nil-targeted action without the panel's own responders: the
// key window's chain when a document window is key, the main window's when
// the panel is, then the application's.
bool ColorPanel::sendToChain() {
    if (!action_) return false;
    for (Responder* r : Application::shared().responderChainForAction()) {
        if (belongsToPanel(r) || !r->respondsTo(action_)) continue;
        // The first responder that answers the action ends the search, whatever its perform()
        // returns.
        return r->perform(action_, this);
    }
    return false;
}

std::optional<draw::Color> ColorPanel::colorFromHexString(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string s = text.substr(b, e - b);
    // One leading "#" is dropped: " #f80 " is trimmed to "#f80", becomes "f80", then "ff8800", and
    // gives 255, 136, 0. "##f80" still has four characters here and is refused.
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 3) return std::nullopt;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (s.size() == 3) s = std::string{s[0], s[0], s[1], s[1], s[2], s[2]};
    // std::stoi throws on text that is no number; the digit check above makes sure each pair can
    // be read.
    const auto component = [&](int i) { return int(std::stoi(s.substr(std::size_t(i) * 2, 2), nullptr, 16)); };
    return draw::Color::fromRGB255(component(0), component(1), component(2));
}

void ColorPanel::hexEntered(const std::string& text) {
    auto c = colorFromHexString(text);
    if (!c) {
        // Not a colour: say so and show the colour in effect again.
        Application::shared().beep();
        showColor();
        return;
    }
    // Hex text carries no opacity, so the one in effect is kept; userPickedColor() may still make
    // the colour opaque.
    userPickedColor(c->withAlpha(color_.alpha()));
}

draw::Color ColorPanel::colorFromSliders() const {
    const double a = opacity_->doubleValue() / 100;
    if (mode_ == Mode::RGB)
        return draw::Color::calibratedRGB(clamp01(sliders_[0]->doubleValue() / 255),
                                          clamp01(sliders_[1]->doubleValue() / 255),
                                          clamp01(sliders_[2]->doubleValue() / 255), clamp01(a));
    // The slider's right end, 360, is the same red as 0 and is stored as 0.
    double h = clamp01(sliders_[0]->doubleValue() / 360);
    return draw::Color::calibratedHSB(h >= 1 ? 0 : h, clamp01(sliders_[1]->doubleValue() / 100),
                                      clamp01(sliders_[2]->doubleValue() / 100), clamp01(a));
}

// ---- actions of the controls -------------------------------------------------------------------

void ColorPanel::modeChosen(Object*) {
    if (showing_) return;
    setMode(modePopUp_->indexOfSelectedItem() == 1 ? Mode::HSB : Mode::RGB);
}

void ColorPanel::componentSliderMoved(Object*) {
    if (showing_) return;
    if (mode_ == Mode::HSB) {
        // The hue and saturation the user set stay, even where the colour is grey or black.
        const double h = clamp01(sliders_[0]->doubleValue() / 360);
        const double s = clamp01(sliders_[1]->doubleValue() / 100);
        const draw::Color c = colorFromSliders();
        userPickedColor(c);
        // setColor() takes no hue from a grey or black colour. At brightness 0, moving the hue
        // slider to 240 yields black, and without putting h and s back the slider would jump to
        // its old place; the second showColor() shows them.
        hue_ = h >= 1 ? 0 : h;
        saturation_ = s;
        showColor();
        return;
    }
    userPickedColor(colorFromSliders());
}

void ColorPanel::opacitySliderMoved(Object*) {
    // Without alpha shown the slider is hidden, and its value must not reach the colour.
    if (showing_ || !showsAlpha_) return;
    userPickedColor(color_.withAlpha(clamp01(opacity_->doubleValue() / 100)));
}

void ColorPanel::hexFieldEntered(Object*) {
    if (showing_) return;
    hexEntered(hex_->stringValue());
}

void ColorPanel::wheelMoved(Object*) {
    if (showing_) return;
    auto* wheel = static_cast<ColorWheelView*>(wheel_);
    // A black colour shows nothing on the wheel: picking there brings the brightness up.
    double b = color_.brightness();
    if (b <= 0) b = 1;
    // Read before userPickedColor(), whose showColor() writes the wheel's values anew. They are
    // put back afterwards because a pick at the very centre gives a colour without hue.
    const double h = wheel->hue(), s = wheel->saturation();
    userPickedColor(draw::Color::calibratedHSB(h, s, b, color_.alpha()));
    hue_ = h;
    saturation_ = s;
    showColor();
}

void ColorPanel::resetForTesting() {
    orderOut(nullptr);
    if (well_) well_->deactivate();
    well_ = nullptr;
    gSharedShowsAlpha = false;
    // setShowsAlpha() does nothing when the value is unchanged; starting from true makes the next
    // line lay the parts out in every case.
    showsAlpha_ = true;
    setShowsAlpha(false);
    setContinuous(true);
    action_ = Selector("changeColor:");
    target_ = nullptr;
    // Cleared by hand, since the black set at the end leaves the remembered hue and saturation as
    // they are.
    hue_ = saturation_ = 0;
    setMode(Mode::RGB);
    loadUserSwatches();
    setPage(Page::Swatches);
    setColor(draw::Color::blackColor());
}

}  // namespace kit
