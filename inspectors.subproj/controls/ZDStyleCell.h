#pragma once
// ZDStyleCell: a style chit, an 18 x 18 point picture of some kinds of style
// of one graphic (fill, stroke, shadow, font, ...). It holds the graphic and
// the kinds, draws its image when either is set, and converts itself to and
// from the style property list that travels on the pasteboard under
// GraphicStyleType: the graphic's style elements for the kinds, plus
// "GraphicType" (class name), "StyleType" (the kinds) and, for tables,
// "TableStyle" ({"RowCount", "ColumnCount"}).
//
// Kinds in style dictionaries: fill is the "Fill" element; stroke, line type
// and arrows share "Stroke"; shadow "Shadow"; font "Font"; text placement
// "TextPosition". Image and shape have no element of their own.

#include <memory>
#include <string>

#include "DravelShapes/ZDStyleKinds.h"
#include "draw/Image.h"
#include "foundation/Value.h"
#include "kit/Matrix.h"

class Graphic;
class LineGraphic;
class ShapedGraphic;

class ZDStyleCell : public kit::ButtonCell {
public:
    ZDStyleCell();

    unsigned cellStyle() const { return cellStyle_; }
    const std::shared_ptr<Graphic>& graphic() const { return graphic_; }
    // Stores both and draws the chit's image.
    void setCellStyle(unsigned kinds, std::shared_ptr<Graphic> graphic);
    bool titleAsTooltip() const { return titleAsTooltip_; }
    void setTitleAsTooltip(bool on) { titleAsTooltip_ = on; }

    // The chit image of the graphic's kinds (null without a graphic);
    // outlineIcon only changes how line widths are reduced.
    draw::Image::Ptr styleChitImage(bool outlineIcon) const;

    // Adds the chit's styles to a style property list (nothing without a graphic).
    void addPropertyListRepresentation(fnd::Dictionary& list) const;
    // Rebuilds the chit from a style property list; anything but a dictionary
    // is refused (false) and the chit stays as it was.
    bool setPropertyListRepresentation(const fnd::Value& list);

    std::string titleForStyle(unsigned kind) const;
    // The titles of the chit's kinds, one per line; empty when none has one.
    std::string toolTipString() const;
    static std::string shortHumanReadableTextDescription(const Graphic& graphic);

    // The style dictionary elements a graphic writes for the kinds.
    static fnd::Value stylePropertyListForKinds(const Graphic& graphic, unsigned kinds);

    // Prototype graphics, new on each call.
    static std::shared_ptr<LineGraphic> strokeProto();
    static std::shared_ptr<LineGraphic> arrowProto();
    static std::shared_ptr<LineGraphic> protoLine();
    static std::shared_ptr<LineGraphic> orthoProtoLine();
    static std::shared_ptr<LineGraphic> multiPointProtoLine();
    static std::shared_ptr<ShapedGraphic> protoShape();
    static std::shared_ptr<ShapedGraphic> fillProto();

    // The prototype the chit renders for the graphic's kinds, finished as the
    // kind asks (null for the font kind, tables and graphics of other classes).
    static std::shared_ptr<Graphic> prototypeForChit(const Graphic& graphic, unsigned kinds, bool outlineIcon);
    // Chits draw a recent prototype made from the same elements again, and
    // a font chit answers its recent picture of the same text attributes
    // (tests: forget both; how many prototypes are kept).
    static void clearPrototypeCache();
    static std::size_t cachedPrototypeCount();

    // Device pixels per point of the chits drawn from now on (the screens'
    // largest factor, rounded up; 1 by default).
    static double screenScale();
    static void setScreenScale(double scale);

private:
    unsigned cellStyle_ = ZDStyleKind::All;
    std::shared_ptr<Graphic> graphic_;
    bool titleAsTooltip_ = false;
};
