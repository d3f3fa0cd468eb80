// Colours: RGB (device or calibrated), grey (device or calibrated), named
// system colours, and pattern colours that tile an image. Components are
// doubles in 0..1; alpha is 1 unless given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace draw {

class Image;

class Color {
public:
    enum class Space {
        DeviceRGB,
        CalibratedRGB,  // sRGB: the space the program's own colours and files use
        DeviceGray,
        CalibratedGray,
        Named,          // a system colour: name plus its resolved sRGB components
        Pattern,        // an image tiled from the origin of the drawing
    };

    // Opaque black in calibrated RGB.
    Color();

    static Color deviceRGB(double red, double green, double blue, double alpha = 1);
    static Color calibratedRGB(double red, double green, double blue, double alpha = 1);
    static Color deviceGray(double white, double alpha = 1);
    static Color calibratedGray(double white, double alpha = 1);
    // Hue, saturation and brightness in 0..1 (hue 1 is the same as 0).
    static Color deviceHSB(double hue, double saturation, double brightness, double alpha = 1);
    static Color calibratedHSB(double hue, double saturation, double brightness, double alpha = 1);
    // A colour from 0..255 components, as written in hexadecimal notation.
    static Color fromRGB255(int red, int green, int blue, int alpha = 255);

    // A pattern colour tiling `image`. A null image gives clear.
    static Color patternWithImage(std::shared_ptr<const Image> image);

    // The colour of one of the names below (as "blackColor" or
    // "selectedControlColor"), else of an application colour (as
    // "documentBackground"); nothing when the name is unknown.
    static std::optional<Color> named(std::string_view name);
    // Application colours: registered by name, and read once, on the first
    // lookup of a name that is no system colour, from the main bundle's
    // NamedColors.plist (name to an array of red, green, blue and alpha,
    // 0 to 1). A registered colour answers with its own name.
    static void registerNamedColor(std::string_view name, double red, double green, double blue, double alpha = 1);
    static void loadNamedColorsFromFile(const std::string& path);

    // Fixed colours (calibrated grey or calibrated RGB).
    static Color blackColor();      // grey 0
    static Color whiteColor();      // grey 1
    static Color clearColor();      // grey 0, alpha 0
    static Color grayColor();       // grey 0.5
    static Color lightGrayColor();  // grey 2/3
    static Color darkGrayColor();   // grey 1/3
    static Color redColor();
    static Color greenColor();
    static Color blueColor();
    static Color cyanColor();
    static Color magentaColor();
    static Color yellowColor();
    static Color orangeColor();     // 1, 0.5, 0
    static Color purpleColor();     // 0.5, 0, 0.5
    static Color brownColor();      // 0.6, 0.4, 0.2

    // The system colours below answer the dark appearance's values while it
    // is on (kit turns it on and off with its dark palette).
    static void setDarkSystemColors(bool dark);
    static bool darkSystemColors();

    // System colours (Space::Named), of the light appearance unless the
    // dark one is on.
    static Color selectedControlColor();            // selected row, emphasized
    static Color secondarySelectedControlColor();   // selected row, not emphasized
    static Color alternateSelectedControlColor();   // strong selection highlight
    static Color selectedTextBackgroundColor();
    static Color keyboardFocusIndicatorColor();
    static Color controlBackgroundColor();
    static Color controlColor();
    static Color controlTextColor();
    static Color disabledControlTextColor();
    static Color textColor();
    static Color textBackgroundColor();
    static Color windowBackgroundColor();
    static Color gridColor();
    static Color highlightColor();
    static Color shadowColor();
    static Color labelColor();
    static Color secondaryLabelColor();
    static Color tertiaryLabelColor();
    static Color separatorColor();
    static Color knobColor();  // scroller knobs and the frame of text edited in place

    Space space() const { return space_; }
    bool isPattern() const { return space_ == Space::Pattern; }
    bool isGray() const { return space_ == Space::DeviceGray || space_ == Space::CalibratedGray; }
    // The name of a Space::Named colour (as "selectedControlColor"); empty
    // otherwise.
    const std::string& name() const { return name_; }
    // The tiled image of a pattern colour; null otherwise.
    const std::shared_ptr<const Image>& patternImage() const { return pattern_; }

    // Components. Every non-pattern colour answers all of them, converting
    // as needed: a grey colour's red, green and blue are its white; an RGB
    // colour's white is its luminance (0.299 r + 0.587 g + 0.114 b). A pattern
    // colour answers 0 for the colour components and 1 for alpha.
    double red() const { return r_; }
    double green() const { return g_; }
    double blue() const { return b_; }
    double alpha() const { return a_; }
    double white() const;
    double hue() const;         // 0..1 (0 for greys)
    double saturation() const;  // 0..1
    double brightness() const;  // 0..1, the largest of red, green and blue
    void getRGBA(double& red, double& green, double& blue, double& alpha) const;
    void getHSBA(double& hue, double& saturation, double& brightness, double& alpha) const;

    // The same colour with another alpha (clamped to 0..1); the space is kept.
    Color withAlpha(double alpha) const;

    // This colour in calibrated RGB; nothing for a pattern.
    std::optional<Color> usingRGB() const;
    // This colour in calibrated grey (white = luminance); nothing for a pattern.
    std::optional<Color> usingGray() const;

    // (1 - fraction) of this colour plus fraction of `other`, per RGB and
    // alpha component, in calibrated RGB. Nothing when either is a pattern.
    // fraction is clamped to 0..1.
    std::optional<Color> blended(double fraction, const Color& other) const;

    // True when every RGB and alpha component differs by at most
    // `tolerance`. Patterns are similar only to patterns of the same image.
    bool isSimilarTo(const Color& other, double tolerance = 1.0 / 255) const;

    // A colour is light when its luminance is above one half (transparent
    // colours count by what they show over white).
    bool isLight() const;

    // "#rrggbb" of the RGB components rounded half away from zero.
    std::string hexString() const;

    // Exact equality: same space, components, name and pattern image.
    bool operator==(const Color& other) const;

private:
    Color(Space space, double r, double g, double b, double a);
    static Color namedSystem(const char* name, double r, double g, double b, double a = 1);

    Space space_ = Space::CalibratedRGB;
    double r_ = 0, g_ = 0, b_ = 0, a_ = 1;
    std::string name_;
    std::shared_ptr<const Image> pattern_;
};

}  // namespace draw
