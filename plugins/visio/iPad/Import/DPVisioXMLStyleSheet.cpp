/*
 * Turns the formatting cells of one element into plain fields. Each section found as a child
 * element fills its own group of fields through the cell readers, and TextBlock, TextXForm, Fill,
 * Line and Layout also raise a flag, so an absent section can be told from one that leaves cells
 * out. Char, Tabs and Para rows are then gathered in document order into maps keyed by their IX
 * attribute. Nothing is inherited here: the style names are only recorded, and the other fields
 * hold what this element says or a fallback.
 */
#include "DPVisioXMLStyleSheet.h"

#include "VisioCells.h"

using namespace visio;

namespace {

// A missing cell and an empty one both give nullopt, because cellText returns an empty string for
// either.
std::optional<std::string> textCell(const VisioXMLElement* section, std::string_view name) {
    std::string t = cellText(section, name);
    if (t.empty()) return std::nullopt;
    return t;
}

// Unlike textCell, this keeps an attribute that is present but empty, as an empty string; nullopt
// means it is absent.
std::optional<std::string> attributeOf(const VisioXMLElement& e, std::string_view name) {
    if (const std::string* v = e.attributeNamed(name)) return *v;
    return std::nullopt;
}

}  // namespace

// The temporary tree lives until the delegated constructor returns, so the fields must copy its
// text and keep no pointers into it.
DPVisioXMLStyleSheet::DPVisioXMLStyleSheet(const ZFXMLElement& element)
    : DPVisioXMLStyleSheet(*VisioXMLTree::copyOf(element)) {}

DPVisioXMLStyleSheet::DPVisioXMLStyleSheet(const VisioXMLElement& element) {
    lineStyle = attributeOf(element, "LineStyle");
    fillStyle = attributeOf(element, "FillStyle");
    textStyle = attributeOf(element, "TextStyle");

    if (const VisioXMLElement* misc = element.firstChildNamed("Misc")) {
        objType = static_cast<std::uint64_t>(integerCell(misc, "ObjType"));
        hideText = static_cast<std::uint64_t>(integerCell(misc, "HideText"));
        comment = textCell(misc, "Comment");
    }
    if (const VisioXMLElement* block = element.firstChildNamed("TextBlock")) {
        // Raised for the section itself, even one without cells. The fallbacks below apply only
        // inside it: verticalAlign becomes 1 when its cell is missing but stays 0 when the whole
        // TextBlock is.
        setsTextBlock = true;
        textBkgnd = textCell(block, "TextBkgnd");
        textBkgndTrans = numberCell(block, "TextBkgndTrans");
        leftMargin = lengthCell(block, "LeftMargin");
        rightMargin = lengthCell(block, "RightMargin");
        topMargin = lengthCell(block, "TopMargin");
        bottomMargin = lengthCell(block, "BottomMargin");
        // The 1 is the scale and 36 the fallback, already in points: a missing cell reads the same
        // as one of 0.5 inch (0.5 * 72).
        defaultTabStops = lengthCell(block, "DefaultTabStop", 1, 36);
        verticalAlign = static_cast<std::uint64_t>(integerCell(block, "VerticalAlign", 1));
    }
    if (const VisioXMLElement* x = element.firstChildNamed("TextXForm")) {
        setsTextXForm = true;
        txtPinX = lengthCell(x, "TxtPinX");
        txtPinY = lengthCell(x, "TxtPinY");
        txtWidth = lengthCell(x, "TxtWidth");
        txtHeight = lengthCell(x, "TxtHeight");
        txtLocPinX = lengthCell(x, "TxtLocPinX");
        txtLocPinY = lengthCell(x, "TxtLocPinY");
        txtAngle = numberCell(x, "TxtAngle");
    }
    if (const VisioXMLElement* fill = element.firstChildNamed("Fill")) {
        setsFill = true;
        fillForegnd = textCell(fill, "FillForegnd");
        fillForegndTrans = numberCell(fill, "FillForegndTrans");
        fillBkgnd = textCell(fill, "FillBkgnd");
        fillBkgndTrans = numberCell(fill, "FillBkgndTrans");
        fillPattern = integerCell(fill, "FillPattern", 1);
        shdwForegnd = textCell(fill, "ShdwForegnd");
        shdwForegndTrans = numberCell(fill, "ShdwForegndTrans");
        shdwBkgnd = textCell(fill, "ShdwBkgnd");
        shdwBkgndTrans = numberCell(fill, "ShdwBkgndTrans");
        shdwPattern = integerCell(fill, "ShdwPattern");
        shapeShdwType = integerCell(fill, "ShapeShdwType");
        shapeShdwOffsetX = lengthCell(fill, "ShapeShdwOffsetX");
        // A cell of -0.125 inch converts to -9 points and is stored as 9.
        shapeShdwOffsetY = -lengthCell(fill, "ShapeShdwOffsetY");
    }
    if (const VisioXMLElement* line = element.firstChildNamed("Line")) {
        setsLine = true;
        lineCap = integerCell(line, "LineCap");
        rounding = lengthCell(line, "Rounding");
        lineColor = textCell(line, "LineColor");
        lineColorTrans = numberCell(line, "LineColorTrans");
        linePattern = integerCell(line, "LinePattern", 1);
        // The fallback of 0.72 points equals a cell of 0.01 inch.
        lineWeight = lengthCell(line, "LineWeight", 1, 0.72);
        beginArrow = integerCell(line, "BeginArrow");
        beginArrowSize = numberCell(line, "BeginArrowSize", 2.0);
        endArrow = integerCell(line, "EndArrow");
        endArrowSize = numberCell(line, "EndArrowSize", 2.0);
    }
    if (const VisioXMLElement* layout = element.firstChildNamed("Layout")) {
        lookForHops = true;
        conLineJumpCode = integerCell(layout, "ConLineJumpCode");
        conLineJumpStyle = integerCell(layout, "ConLineJumpStyle");
        shapeRouteStyle = integerCell(layout, "ShapeRouteStyle");
        conLineRouteExt = integerCell(layout, "ConLineRouteExt");
    }
    if (const VisioXMLElement* group = element.firstChildNamed("Group")) {
        displayMode = integerCell(group, "DisplayMode", 2);
        isTextEditTarget = integerCell(group, "IsTextEditTarget");
    }

    for (const VisioXMLElement* row : element.childElements()) {
        const std::string_view name = row->name();
        if (name != "Char" && name != "Tabs" && name != "Para") continue;
        // A row without IX shares the entry of a row with IX "0". Keys compare as text, so the
        // maps run "0", "1", "10", "2".
        const std::string key = row->attribute("IX", "0");
        if (name == "Char") {
            auto it = ixToChar.find(key);
            // Only the first row of an index takes fallbacks for its missing cells. If it has Size
            // 0.125 (9 points) and a second row has only Color, the size stays 9.
            if (it == ixToChar.end()) {
                DPVisioXMLChar c;
                c.charCase = static_cast<std::uint64_t>(integerCell(row, "Case"));
                c.font = textCell(row, "Font");
                c.size = lengthCell(row, "Size", 1, 12);
                c.pos = integerCell(row, "Pos");
                c.style = integerCell(row, "Style");
                c.color = textCell(row, "Color");
                c.colorTrans = numberCell(row, "ColorTrans");
                ixToChar.emplace(key, c);
            } else {
                // A second row of the same index changes only the cells it has.
                DPVisioXMLChar& c = it->second;
                // These tests ask whether the cell exists, not whether it has text: an empty Size
                // sets the size back to 12, and an empty Font clears the font.
                if (row->firstChildNamed("Case")) c.charCase = static_cast<std::uint64_t>(integerCell(row, "Case"));
                if (row->firstChildNamed("Font")) c.font = textCell(row, "Font");
                if (row->firstChildNamed("Size")) c.size = lengthCell(row, "Size", 1, 12);
                if (row->firstChildNamed("Pos")) c.pos = integerCell(row, "Pos");
                if (row->firstChildNamed("Style")) c.style = integerCell(row, "Style");
                if (row->firstChildNamed("Color")) c.color = textCell(row, "Color");
                if (row->firstChildNamed("ColorTrans")) c.colorTrans = numberCell(row, "ColorTrans");
            }
        } else if (name == "Tabs") {
            std::vector<DPVisioXMLTab> tabs;
            // Each child element of the row counts as one tab, whatever its name.
            for (const VisioXMLElement* t : row->childElements())
                tabs.push_back({static_cast<std::uint64_t>(integerCell(t, "Alignment")), lengthCell(t, "Position")});
            // A later row of the same index replaces the whole list; tabs are not merged as Char
            // cells are.
            ixToTab[key] = std::move(tabs);
        } else {
            DPVisioXMLPara p;
            p.indLeft = numberCell(row, "IndLeft");
            p.indRight = numberCell(row, "IndRight");
            p.indFirst = numberCell(row, "IndFirst");
            p.spBefore = lengthCell(row, "SpBefore");
            p.spAfter = lengthCell(row, "SpAfter");
            // SpLine is kept both ways, here converted to points and below as the bare number: 0.5
            // gives 36 and 0.5.
            p.spLineScaled = lengthCell(row, "SpLine");
            p.spLine = numberCell(row, "SpLine");
            p.horzAlign = integerCell(row, "HorzAlign", 1);
            p.bullet = integerCell(row, "Bullet");
            // Replaced whole as well, so cells missing from a later row go back to their
            // fallbacks.
            ixToPara[key] = p;
        }
    }
}

// Goes by the values, not by setsTextXForm: true without a TextXForm and also for one whose cells
// are all zero.
bool DPVisioXMLStyleSheet::isEmptyTextStyleSheet(const DPVisioXMLStyleSheet& s) {
    return s.txtWidth == 0 && s.txtHeight == 0 && s.txtPinX == 0 && s.txtPinY == 0 && s.txtLocPinX == 0 &&
           s.txtLocPinY == 0 && s.txtAngle == 0;
}
