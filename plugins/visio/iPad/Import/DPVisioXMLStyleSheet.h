#pragma once
// DPVisioXMLStyleSheet: the line, fill, text-block, text-transform, layout
// and character/paragraph/tab cells of a StyleSheet element or of a Shape's
// own local formatting, with the names of the style sheets it inherits from.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VisioXMLElement;
class ZFXMLElement;

struct DPVisioXMLChar {
    std::uint64_t charCase = 0;
    std::optional<std::string> font;
    double size = 12;  // points
    std::int64_t pos = 0;
    std::int64_t style = 0;  // bits: 1 bold, 2 italic, 4 underline
    std::optional<std::string> color;
    double colorTrans = 0;
};

struct DPVisioXMLPara {
    double indLeft = 0, indRight = 0, indFirst = 0;  // inches
    double spBefore = 0, spAfter = 0;                 // points
    double spLine = 0, spLineScaled = 0;
    std::int64_t horzAlign = 1;
    std::int64_t bullet = 0;
};

struct DPVisioXMLTab {
    std::uint64_t alignment = 0;
    double position = 0;  // points
};

class DPVisioXMLStyleSheet {
public:
    explicit DPVisioXMLStyleSheet(const VisioXMLElement& element);
    // The same read from a copy of the element.
    explicit DPVisioXMLStyleSheet(const ZFXMLElement& element);

    bool lookForHops = false, setsFill = false, setsLine = false, setsTextXForm = false, setsTextBlock = false;
    std::uint64_t objType = 0, hideText = 0;
    std::optional<std::string> comment;
    std::optional<std::string> textBkgnd;
    double textBkgndTrans = 0;
    double txtPinX = 0, txtPinY = 0, txtWidth = 0, txtHeight = 0, txtLocPinX = 0, txtLocPinY = 0, txtAngle = 0;
    double leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    double defaultTabStops = 0;
    std::uint64_t verticalAlign = 0;
    std::optional<std::string> fillForegnd, fillBkgnd, shdwForegnd, shdwBkgnd;
    double fillForegndTrans = 0, fillBkgndTrans = 0, shdwForegndTrans = 0, shdwBkgndTrans = 0;
    std::int64_t fillPattern = 0, shdwPattern = 0, shapeShdwType = 0;
    double shapeShdwOffsetX = 0, shapeShdwOffsetY = 0;  // y already negated (y down)
    std::int64_t lineCap = 0;
    double rounding = 0;
    std::optional<std::string> lineColor;
    double lineColorTrans = 0;
    std::int64_t linePattern = 0;
    double lineWeight = 0;
    std::int64_t beginArrow = 0, endArrow = 0;
    double beginArrowSize = 0, endArrowSize = 0;
    std::map<std::string, DPVisioXMLChar> ixToChar;
    std::map<std::string, std::vector<DPVisioXMLTab>> ixToTab;
    std::map<std::string, DPVisioXMLPara> ixToPara;
    std::int64_t conLineJumpCode = 0, conLineJumpStyle = 0, shapeRouteStyle = 0, conLineRouteExt = 0;
    std::optional<std::string> lineStyle, fillStyle, textStyle;
    std::int64_t displayMode = 2, isTextEditTarget = 0;

    // Whether the text transform is all zero (no text block of its own).
    static bool isEmptyTextStyleSheet(const DPVisioXMLStyleSheet& sheet);
};
