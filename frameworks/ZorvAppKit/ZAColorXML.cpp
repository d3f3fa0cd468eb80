/*
 * Writes a colour as one empty element, choosing the attributes by colour space: the two grey
 * spaces give a single component, any other goes through red, green and blue.
 */
#include "ZorvAppKit/ZAColorXML.h"

#include "ZorvFoundation/ZFXMLDocument.h"
#include "draw/Color.h"

namespace {

// Six decimals, trailing zeros dropped ("1", "0.5").
std::string component(double v) {
    // 0.500000 becomes 0.5, and 1.000000 loses its zeros and then its point. A tiny negative that
    // rounds to zero ends as -0 and is written as 0.
    std::string s = ZFXMLDocument::numberString(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

}  // namespace

void ZAAppendColorXML(const draw::Color& color, ZFXMLDocument& document) {
    ZFXMLDocument::Attributes attributes;
    const bool grey = color.space() == draw::Color::Space::CalibratedGray || color.space() == draw::Color::Space::DeviceGray;
    if (grey) {
        attributes.emplace_back("w", component(color.white()));
    } else {
        attributes.emplace_back("r", component(color.red()));
        attributes.emplace_back("g", component(color.green()));
        attributes.emplace_back("b", component(color.blue()));
    }
    if (color.alpha() < 1) attributes.emplace_back("a", component(color.alpha()));
    document.appendElement("color", attributes);
}

bool ZAIsSimilarToColor(const draw::Color& color, const draw::Color& other) { return color.isSimilarTo(other); }
