#pragma once
// draw::Font: a font as a value (family, face, PostScript name, point size,
// weight and italic trait) and its metrics.
//
// A Font keeps the names it was made with, so a document written elsewhere
// with "Helvetica-Bold" keeps saying "Helvetica-Bold". For measuring and
// drawing it resolves, through fontconfig, to an installed face: the font
// itself when installed, else a metric-compatible substitute for the common
// names (Helvetica -> Nimbus Sans, Times -> Nimbus Roman, Courier -> Nimbus
// Mono PS, Arial -> Liberation Sans, Menlo -> DejaVu Sans Mono, ...), else
// whatever fontconfig finds closest.
//
// Weight uses the CSS / OpenType scale 100..900: 400 regular, 500 medium,
// 700 bold. isBold() is weight >= 600. managerWeight() gives the same weight
// on the font manager's 0..15 scale (5 regular, 9 bold) for font panels.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace draw {

// Common weights on the 100..900 scale.
inline constexpr int FontWeightThin = 100;
inline constexpr int FontWeightLight = 300;
inline constexpr int FontWeightRegular = 400;
inline constexpr int FontWeightMedium = 500;
inline constexpr int FontWeightSemibold = 600;
inline constexpr int FontWeightBold = 700;
inline constexpr int FontWeightHeavy = 900;

// One face of an installed family, as a font panel lists it.
struct FontMember {
    std::string postScriptName;  // e.g. "NimbusSans-BoldItalic"
    std::string faceName;        // e.g. "Bold Italic"
    int weight = FontWeightRegular;  // 100..900
    bool italic = false;
    bool operator==(const FontMember&) const = default;
};

class Font {
public:
    // Helvetica, 12 points.
    Font();

    // A font of the family at the size; never fails. The family name is kept
    // as given; an unknown family draws with fontconfig's closest match.
    static Font withFamily(std::string_view family, double pointSize,
                           int weight = FontWeightRegular, bool italic = false);

    // The font with the PostScript name (as "Helvetica-BoldOblique" or
    // "LiberationSans-Bold") or, failing that, the family name, at the size.
    // Empty when the name is neither an installed font nor one of the common
    // names that have a substitute.
    static std::optional<Font> withName(std::string_view name, double pointSize);

    // The font the name stands for when there is one (withName), else a font
    // of that family name drawn with the closest match. For reading documents
    // whose fonts may not be installed.
    static Font withNameOrFallback(std::string_view name, double pointSize);

    // The interface font, its bold form, and the user's default text fonts.
    static Font systemFont(double pointSize);
    static Font boldSystemFont(double pointSize);
    static Font userFont(double pointSize);            // Helvetica
    static Font userFixedPitchFont(double pointSize);  // Courier
    static constexpr double SystemFontSize = 13.0;
    static constexpr double SmallSystemFontSize = 11.0;

    // Installed family names, sorted, without duplicates.
    static std::vector<std::string> availableFamilies();
    // The faces of a family (installed or a substituted common name), sorted
    // by weight, then upright before italic. Empty for an unknown family.
    static std::vector<FontMember> availableMembersOfFamily(std::string_view family);
    // The installed family that draws the given family name: itself when
    // installed, its metric-compatible substitute for a common name, else
    // fontconfig's best match.
    static std::string resolvedFamilyFor(std::string_view family);

    // Names.
    const std::string& familyName() const { return family_; }
    const std::string& faceName() const { return face_; }
    // The PostScript name (the platform's fontName); withName() of it gives
    // this font back.
    const std::string& postScriptName() const { return postScriptName_; }
    const std::string& fontName() const { return postScriptName_; }
    // The family of the installed face that measures and draws this font.
    const std::string& resolvedFamily() const { return resolvedFamily_; }

    double pointSize() const { return size_; }
    int weight() const { return weight_; }
    int managerWeight() const;  // 0..15 scale
    bool isBold() const { return weight_ >= FontWeightSemibold; }
    bool isItalic() const { return italic_; }
    bool isFixedPitch() const;
    // The PANOSE-1 classification of the face that draws this font, as ten
    // decimal numbers separated by spaces ("2 11 6 4 2 2 2 2 2 4"); empty
    // when the face has none (no OS/2 table, or all zero).
    std::string panose1String() const;

    // Conversions, as a font manager does them: same family where it has the
    // face, the nearest face otherwise.
    Font withSize(double pointSize) const;
    Font withBold(bool bold) const;
    Font withItalic(bool italic) const;
    Font withWeight(int weight) const;
    Font withFamilyName(std::string_view family) const;  // keeps size and traits
    // The face with the PostScript name when it exists; the same font otherwise.
    Font withFace(std::string_view postScriptName) const;

    // Metrics in points at pointSize(). descender() is negative (below the
    // baseline); lineHeight() = ascender - descender + leading.
    double ascender() const;
    double descender() const;
    double leading() const;
    double lineHeight() const;
    double capHeight() const;
    double xHeight() const;
    double underlinePosition() const;   // negative: below the baseline
    double underlineThickness() const;
    // Advance width of UTF-8 text set in this font on one line (kerned, no wrap).
    double widthOfString(std::string_view utf8) const;
    // A quick estimate of that width for UTF-16 text: the advances of its
    // characters measured one by one (remembered per face and thread), with
    // no kerning or shaping between them.
    double estimatedWidthOfCharacters(std::u16string_view utf16) const;

    // Same names, size, weight and slant.
    bool operator==(const Font& other) const;
    bool operator!=(const Font& other) const { return !(*this == other); }

    // "Helvetica-Bold 12pt", for logs and test failures.
    std::string description() const;

private:
    std::string family_;
    std::string face_;
    std::string postScriptName_;
    std::string resolvedFamily_;
    double size_ = 12.0;
    int weight_ = FontWeightRegular;
    int width_ = 100;  // fontconfig width: 100 normal, 75 condensed
    bool italic_ = false;

    friend struct FontAccess;
    friend struct FontMaker;
};

}  // namespace draw
