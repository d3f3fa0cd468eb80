#pragma once
// ZDFontManager: the text state of the canvas selection that the shared
// font manager does not keep (text colour, kerning states, line spacing,
// alignment), one set for the process. The inspectors and the document
// window report it; each change is announced on the default notification
// centre with the shared font manager as object. Main thread only.

#include <optional>
#include <set>

#include "draw/Color.h"

namespace kit {
class FontManager;
}

inline constexpr const char* ZDFontColorDidChangeNotification = "FontColorDidChange";
inline constexpr const char* ZDInterLineSpacingDidChangeNotification = "InterLineSpacingDidChange";
inline constexpr const char* ZDKerningDidChangeNotification = "KerningDidChange";
inline constexpr const char* ZDAlignmentDidChangeNotification = "AlignmentDidChange";

class ZDFontManager {
public:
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
