#pragma once
// ZDFontManager: the text state of the canvas selection that the shared
// font manager does not keep (text colour, kerning states, line spacing,
// alignment), one set for the process. The inspectors and the document
// window report it; each change is announced on the default notification
// centre with the shared font manager as object. Main thread only.

#include <optional>
#include <set>

#include "draw/Color.h"
#include "draw/Font.h"

namespace kit {
class FontManager;
}

// The selected font or its multiple mark changed, other than by an inspector.
inline constexpr const char* ZDFontDidChangeNotification = "FontDidChange";
inline constexpr const char* ZDFontColorDidChangeNotification = "FontColorDidChange";
inline constexpr const char* ZDInterLineSpacingDidChangeNotification = "InterLineSpacingDidChange";
inline constexpr const char* ZDKerningDidChangeNotification = "KerningDidChange";
inline constexpr const char* ZDAlignmentDidChangeNotification = "AlignmentDidChange";

class ZDFontManager {
public:
    // Puts setSelectedFont (below, not from an inspector) in place of the
    // font manager's own setSelectedFont, which it then calls; once, at
    // start-up.
    static void install();
    static bool isInstalled();
    // Puts the implementation install() replaced back (tests).
    static void uninstall();
    // Gives the font manager the font the panel shows (none: nothing
    // selected) through the implementation install() replaced. When the font
    // or the multiple mark changed and the call does not come from an
    // inspector, ZDFontDidChangeNotification is posted. A failure of the
    // font manager is logged, and the notification still goes out.
    static void setSelectedFont(kit::FontManager& manager, const std::optional<draw::Font>& font, bool isMultiple,
                                bool fromInspector);
    static const std::optional<draw::Color>& fontColor();
    // Nothing is announced for a colour similar to the recorded one.
    static void setFontColor(const std::optional<draw::Color>& color);
    static const std::set<int>& kerningStates();
    static void setKerningStates(const std::set<int>& states);
    static double interLineSpacing();
    static bool isInterLineSpacingMultiple();
    static void setInterLineSpacing(double spacing, bool isMultiple);
    static int alignment();
    static bool isAlignmentMultiple();
    static void setAlignment(int alignment, bool isMultiple);
    // Sends changeFontColor: with the colour to the responder that answers it.
    static void sendChangeColor(const draw::Color& color);
    // Back to the values at start (tests).
    static void reset();
};
