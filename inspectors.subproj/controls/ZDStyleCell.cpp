/*
 * Draws small pictures (chits) of chosen parts of a graphic's style, and turns those parts into
 * property lists and titles. setCellStyle stores the graphic and the kinds, then renders through
 * styleChitImage, which answers with a named picture, a drawn letter or table, or a rendered
 * prototype. A prototype is a simple line or rectangle whose style is gathered in Staged, adjusted
 * by finishForKind and applied in one go. Prototypes and font letters are kept in two caches that
 * drop the least recently used entry, and the screen scale is shared by all cells.
 */
#include "inspectors.subproj/controls/ZDStyleCell.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "draw/AttributedString.h"
#include "draw/Targets.h"
#include "draw/TextLayout.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "kit/ImageRegistry.h"
#include "kit/PaletteColors.h"
#include "kit/SystemColors.h"

namespace {

// Pixels per point of the chit pictures. setScreenScale keeps it a whole number of at least 1.
double gScreenScale = 1.0;

std::string tr(const char* key) { return fnd::localizedString(key); }

template <class T>
std::shared_ptr<T> quiet(std::shared_ptr<T> g) {
    // Prototypes are altered in several steps while they are built; with notifications off these
    // steps are not announced as changes to a graphic.
    g->disallowNotifications();
    return g;
}

std::shared_ptr<LineGraphic> line(std::vector<draw::Point> points) {
    return quiet(LineGraphic::lineWithPoints(std::move(points)));
}

std::shared_ptr<ShapedGraphic> rectangle(const draw::Rect& r) {
    return quiet(ShapedGraphic::graphicWithShapeName("Rectangle", r));
}

// The kinds' elements in a style dictionary.
bool kindWantsElement(unsigned kinds, std::string_view element) {
    using namespace ZDStyleKind;
    if (element == FillElementName) return kinds & Fill;
    // Line type, arrow heads and corner radius are all held by the stroke element, so four kinds
    // ask for the same element.
    if (element == StrokeElementName) return kinds & (Stroke | LineType | Arrows | ZDStyleKind::Shape);
    if (element == ShadowElementName) return kinds & Shadow;
    if (element == FontElementName) return kinds & Font;
    if (element == TextPositionElementName) return kinds & TextPlacement;
    return false;
}

// A prototype's fill, stroke and shadow while they are being made: each is
// set on the prototype once at the end (every setter compares styles).
struct Staged {
    // Fill and shadow may be null. The stroke never is, because the constructor falls back to the
    // default stroke and take() copies only elements that exist; the stroke helpers below rely on
    // that.
    std::shared_ptr<const FillStyleElement> fill;
    std::shared_ptr<const StrokeStyleElement> stroke;
    std::shared_ptr<const ShadowStyleElement> shadow;
    // How far apply() raises the graphic, in the prototype's own units; y grows downward, so
    // raising subtracts.
    double moveUp = 0;

    explicit Staged(const Graphic& p)
        : fill(p.fillStyle()), stroke(p.strokeStyle() ? p.strokeStyle() : StrokeStyleElement::defaultStroke()),
          shadow(p.shadowStyle()) {}

    // Takes the graphic's elements of the kinds; the font and the text
    // placement go to the prototype through its style dictionary.
    void take(Graphic& p, const Graphic& from, unsigned kinds) {
        using namespace ZDStyleKind;
        // An element the graphic lacks leaves the prototype's own in place, so a null never
        // overwrites a staged value.
        if ((kinds & Fill) && from.fillStyle()) fill = from.fillStyle();
        if ((kinds & (Stroke | LineType | Arrows | ZDStyleKind::Shape)) && from.strokeStyle()) stroke = from.strokeStyle();
        if ((kinds & Shadow) && from.shadowStyle()) shadow = from.shadowStyle();
        if (kinds & (Font | TextPlacement)) {
            StyleDictionary all, picked;
            from.addStylesToDictionary(all);
            // The mask keeps fill, stroke and shadow out of this dictionary; they stay staged
            // until apply(), whereas the text styles reach the prototype right here.
            for (auto& [name, style] : all)
                if (kindWantsElement(kinds & (Font | TextPlacement), name)) picked[name] = style;
            if (!picked.empty()) p.applyStyle(picked, nullptr);
        }
    }
    void limitWidth(double most) {
        // Only ever narrows. The styleWith calls give back another element, so the element shared
        // with the document's graphic stays as it was.
        if (stroke->lineWidth() > most) stroke = stroke->styleWithLineWidth(most);
    }
    void noFill() {
        if (fill) fill = fill->styleWithDraws(false);
    }
    void noShadow() {
        if (shadow) shadow = shadow->styleWithDraws(false);
    }
    void noStroke() { stroke = stroke->styleWithDraws(false); }

    void apply(Graphic& p) const {
        // The prototype is new and on no canvas: its elements are replaced
        // outright (cleared first), not compared with the ones it was made
        // with, which costs more than the chit's drawing.
        if (fill) {
            p.setFillStyle(nullptr, nullptr);
            p.setFillStyle(fill, nullptr);
        }
        p.setStrokeStyle(nullptr, nullptr);
        p.setStrokeStyle(stroke, nullptr);
        if (shadow) {
            p.setShadowStyle(nullptr, nullptr);
            p.setShadowStyle(shadow, nullptr);
        }
        // The move comes last and only for the shadow chit. A line is moved through its points,
        // anything else through its bounds.
        if (moveUp == 0) return;
        if (auto* l = dynamic_cast<LineGraphic*>(&p)) {
            auto pts = l->points();
            for (auto& q : pts) q.y -= moveUp;
            l->setPoints(pts, nullptr);
        } else {
            draw::Rect b = p.bounds();
            b.origin.y -= moveUp;
            p.setBounds(b, nullptr);
        }
    }
};

std::shared_ptr<const StrokeStyleElement> strokeOf(const Graphic& g) {
    auto s = g.strokeStyle();
    return s ? s : StrokeStyleElement::defaultStroke();
}

bool drawsFill(const Graphic& g) { return g.fillStyle() && g.fillStyle()->draws(); }
bool drawsStroke(const Graphic& g) { return g.strokeStyle() && g.strokeStyle()->draws(); }
bool drawsShadow(const Graphic& g) { return g.shadowStyle() && g.shadowStyle()->draws(); }

// The ink of the outline pictures: black, or the labels' colour in a dark
// appearance (black would vanish into the background there).
draw::Color chitInk() {
    return kit::isDarkAppearance() ? kit::paletteColor(kit::PaletteRole::WindowText) : draw::Color::blackColor();
}

void finishForKind(Staged& p, bool isLine, unsigned kinds) {
    using namespace ZDStyleKind;
    // The fixed stroke widths below all come out at 1 point in the chit: 4 at a scale of 0.25, 2
    // at 0.5 for arrows, and 1 at full size for the fill.
    const auto black = chitInk();
    // The whole value is compared, not its bits, so a combination of kinds falls to the default
    // and keeps the style as it was taken.
    switch (kinds) {
    case Fill:
        // The thin grey edge marks the square's extent even when the fill is as pale as the
        // background.
        p.stroke = p.stroke->styleWithDraws(true)->styleWithColor(draw::Color::lightGrayColor())->styleWithLineWidth(1);
        p.noShadow();
        break;
    case Stroke:
        p.noFill();
        p.noShadow();
        break;
    case Shadow:
        // This type leaves before the shift below, so moveUp stays 0 and the shape itself remains
        // in the picture, filled white.
        if (p.shadow && p.shadow->shadowType() == 3 && !isLine) {
            p.fill = FillStyleElement::fillWithColor(draw::Color::whiteColor());
            p.noStroke();
            break;
        }
        // A shadow needs something drawn to fall from, so the fill is forced on, or the stroke for
        // a line or a graphic without a fill.
        if (p.fill && !isLine) {
            p.fill = p.fill->styleWithDraws(true);
            p.noStroke();
        } else {
            p.stroke = p.stroke->styleWithDraws(true)->styleWithLineWidth(4)->styleWithLinePattern(0)->styleWithColor(black);
        }
        // The graphic's own offset is not shown. The prototype rectangle at y 12 to 64 is raised
        // to -88 to -36, and this vector of 100 brings its shadow back to 12 to 64, in the middle
        // of the picture.
        if (p.shadow) p.shadow = p.shadow->styleWithShadowVector({0, 100});
        // Only the shadow falls into the picture.
        p.moveUp = 100;
        break;
    case Font:
    case Image:
        p.noStroke();
        p.noShadow();
        p.noFill();
        break;
    case ZDStyleKind::Shape:
        p.noShadow();
        p.stroke = p.stroke->styleWithDraws(true)->styleWithLinePattern(0)->styleWithColor(black)->styleWithCornerRadius(0)->styleWithLineWidth(4);
        p.noFill();
        break;
    case LineType:
        p.noShadow();
        // Arrow heads, pattern and colour are levelled out so that chits differ by the course of
        // the line alone.
        p.stroke = p.stroke->styleWithLineWidth(4)->styleWithLinePattern(0)->styleWithHeadArrow(LineEnd::lineEndForType(0))
                       ->styleWithTailArrow(LineEnd::lineEndForType(0))->styleWithColor(black);
        break;
    case Arrows:
        p.noShadow();
        p.stroke = p.stroke->styleWithLineWidth(2)->styleWithLinePattern(0)->styleWithLineType(0)->styleWithColor(black);
        break;
    default:
        break;
    }
}

// The font and colour the font chit shows.
draw::TextAttributes fontChitAttributes(const Graphic& g) {
    draw::TextAttributes a;
    const auto* solid = dynamic_cast<const SolidGraphic*>(&g);
    // The first character stands for the whole text. Empty text, and graphics that hold none, show
    // the default font instead.
    if (solid && solid->textArea() && !solid->textArea()->isEmpty()) {
        a = solid->textArea()->contents().attributesAtIndex(0);
    } else {
        const fnd::Value info = defaultFontInfo();
        a.font = fontFromFontInfo(info);
        a.foregroundColor = colorFromFontInfo(info);
    }
    if (!a.font) a.font = draw::Font::userFont(12);
    // A 48-point font is drawn at 24, a 12-point one as it is. The size is cut before the cache
    // lookup, so 30 and 48 points of the same font and colour share one entry.
    if (a.font->pointSize() > 24) a.font = draw::Font::withNameOrFallback(a.font->fontName(), 24);
    return a;
}

// Font chits drawn lately, by what they show: the letter is laid out with
// pango, which costs more than all the rest of a chit, and a selection
// change shows the fonts it showed before. Main thread only.
struct CachedFontChit {
    draw::TextAttributes attributes;
    double scale = 0;
    draw::Image::Ptr image;
    std::uint64_t lastUse = 0;
};
constexpr std::size_t FontChitCacheSize = 16;

struct FontChitCache {
    std::vector<CachedFontChit> entries;
    // Counts lookups rather than time. Each hit or new entry is stamped with the current count, so
    // the smallest stamp marks the entry unused for longest.
    std::uint64_t clock = 0;
};

FontChitCache& fontChitCache() {
    static FontChitCache cache;
    return cache;
}

draw::Image::Ptr drawFontChit(const draw::TextAttributes& attributes) {
    draw::BitmapOptions o;
    o.scale = gScreenScale;
    o.flipped = true;
    auto target = draw::BitmapTarget::create({18, 18}, o);
    if (!target.ok()) return nullptr;
    draw::TextLayout layout(draw::AttributedString("A", attributes));
    const draw::Size s = layout.usedSize();
    // The size is cut to the chit's 18 points before the letter is placed. A layout 9 wide and 14
    // high lands at x = floor(6.5) = 6 and y = 4 - 2 = 2; the floor keeps x on a whole point.
    const double w = std::min(s.width, 18.0), h = std::min(s.height, 18.0);
    const double x = std::floor((22 - w) / 2);
    const double y = h > 22 ? 0 : (22 - h) / 2 - 2;
    target.value()->context().drawTextLayout(layout, {x, y});
    auto image = target.value()->makeImage();
    return image.ok() ? image.value() : nullptr;
}

draw::Image::Ptr fontChit(const Graphic& g) {
    draw::TextAttributes attributes = fontChitAttributes(g);
    FontChitCache& cache = fontChitCache();
    const std::uint64_t now = ++cache.clock;
    for (CachedFontChit& e : cache.entries) {
        // The scale belongs to the match because the cached picture is made of pixels; after a
        // change of scale the old picture no longer fits.
        if (e.scale != gScreenScale || !(e.attributes == attributes)) continue;
        e.lastUse = now;
        return e.image;
    }
    draw::Image::Ptr image = drawFontChit(attributes);
    // A failed drawing is not cached, so the next request tries again.
    if (!image) return nullptr;
    CachedFontChit entry{std::move(attributes), gScreenScale, image, now};
    if (cache.entries.size() < FontChitCacheSize) {
        cache.entries.push_back(std::move(entry));
    } else {
        // Reached only with a full cache, so min_element always finds an entry to replace.
        auto oldest = std::min_element(cache.entries.begin(), cache.entries.end(),
                                       [](const CachedFontChit& a, const CachedFontChit& b) { return a.lastUse < b.lastUse; });
        *oldest = std::move(entry);
    }
    return image;
}

// One fixed picture for every table, whatever its rows, columns or style. The half-point
// coordinates place the 1-point lines on whole points, and the second rectangle, from 6.5 to 11.5,
// divides the square into three rows.
draw::Image::Ptr tableChit() {
    draw::BitmapOptions o;
    o.scale = gScreenScale;
    o.flipped = true;
    auto target = draw::BitmapTarget::create({18, 18}, o);
    if (!target.ok()) return nullptr;
    auto& c = target.value()->context();
    c.fillRect({0, 0, 18, 18}, draw::Color::whiteColor());
    c.setStrokeColor(draw::Color::blackColor());
    c.setLineWidth(1);
    c.strokeRect({0.5, 0.5, 17, 17});
    c.strokeRect({0.5, 6.5, 17, 5});
    auto image = target.value()->makeImage();
    return image.ok() ? image.value() : nullptr;
}

draw::Image::Ptr named(const std::string& name) {
    return kit::ImageRegistry::shared().render(name, {18, 18}, gScreenScale);
}

std::string textPlacementImageName(const SolidGraphic& g) {
    static const char* const horizontal[] = {"Left", "Middle", "Right"};
    const int align = g.horizontalAlignment();
    // Any alignment other than 0 and 2, justified text (3) included, uses the middle picture. A
    // placement of 0 with an alignment of 2 gives "Text_TopRight"; text that resizes to fit
    // ignores the placement and gives "Text_AutoRight".
    const int h = align == 0 ? 0 : align == 2 ? 2 : 1;
    if (g.textFlow() == TextPositionStyle::FlowResizeToFit) return std::string("Text_Auto") + horizontal[h];
    const int placement = g.textPositionStyle() ? g.textPositionStyle()->textPlacement() : 1;
    const char* v = placement == 0 ? "Top" : placement == 1 ? "Middle" : "Bottom";
    return std::string("Text_") + v + horizontal[h];
}

std::string fillTitle(const Graphic& g) {
    auto f = g.fillStyle();
    if (!f || !f->draws()) return tr("No Fill");
    switch (f->fillType()) {
    case FillStyleElement::LinearGradient: return tr("Linear Blend");
    case FillStyleElement::RadialGradient: return tr("Radial Blend");
    case FillStyleElement::Stipple: return tr("Stipple Fill");
    case FillStyleElement::Squiggle: return tr("Squiggle Fill");
    case FillStyleElement::Plastic: return tr("Plastic Fill");
    case FillStyleElement::Marker: return tr("Marker Fill");
    default: return tr("Solid Fill");
    }
}

std::string strokeTitle(const Graphic& g, unsigned kind) {
    auto s = g.strokeStyle();
    // Tested before the kind, so a stroke that is not drawn reads as "No Stroke" for line type and
    // arrows too.
    if (!s || !s->draws()) return tr("No Stroke");
    if (kind == ZDStyleKind::LineType) {
        switch (s->lineType()) {
        case StrokeStyleElement::CurvedLine: return tr("Curved Line");
        case StrokeStyleElement::OrthogonalLine: return tr("Orthogonal Line");
        case StrokeStyleElement::BezierLine: return tr("Bézier Line");
        default: return tr("Straight Line");
        }
    }
    if (kind == ZDStyleKind::Arrows) {
        auto name = [](const std::shared_ptr<const LineEnd>& e) {
            return e ? e->localizedLineEndName() : LineEnd::defaultLocalizedLineEndName();
        };
        return tr("Arrows:") + " " + name(s->tailArrow()) + " – " + name(s->headArrow());
    }
    char buf[64];
    // %g drops trailing zeros: a width of 1.0 reads "1 pt. " and 0.5 reads "0.5 pt. ".
    std::snprintf(buf, sizeof buf, "%g pt. ", s->lineWidth());
    return buf + tr("Stroke");
}

}  // namespace

ZDStyleCell::ZDStyleCell() : kit::ButtonCell({}, kit::ButtonType::PushOnPushOff) {
    setImagePosition(kit::ImagePosition::ImageOnly);
}

double ZDStyleCell::screenScale() { return gScreenScale; }
// A scale of 1.25 becomes 2, while 1 or less, or a NaN, becomes 1. Pictures already set on cells
// are not redrawn by this call.
void ZDStyleCell::setScreenScale(double scale) { gScreenScale = scale > 1 ? std::ceil(scale) : 1.0; }

// The picture is made here, once, from both members, so they must be set first. A later change to
// the graphic is not noticed until the picture is made again, and a null graphic gives a null
// image.
void ZDStyleCell::setCellStyle(unsigned kinds, std::shared_ptr<Graphic> graphic) {
    cellStyle_ = kinds;
    graphic_ = std::move(graphic);
    setImage(styleChitImage(false));
}

// The stroke and arrow lines run from edge to edge at half the height of the area styleChitImage
// renders for them, 18 points square for a stroke and 36 for arrows.
std::shared_ptr<LineGraphic> ZDStyleCell::strokeProto() { return line({{0, 9}, {18, 9}}); }
std::shared_ptr<LineGraphic> ZDStyleCell::arrowProto() { return line({{0, 18}, {36, 18}}); }
std::shared_ptr<LineGraphic> ZDStyleCell::protoLine() { return line({{8, 8}, {64, 64}}); }
std::shared_ptr<LineGraphic> ZDStyleCell::orthoProtoLine() { return line({{8, 8}, {64, 8}, {64, 64}}); }
std::shared_ptr<LineGraphic> ZDStyleCell::multiPointProtoLine() {
    auto l = line({{8, 36}, {36, 22}, {64, 36}});
    // A new line: its stroke is replaced, not compared (see Staged::apply).
    l->setStrokeStyle(nullptr, nullptr);
    // Holds only until take() brings in the graphic's own stroke, which carries its own line type.
    l->setLineType(1, nullptr);
    return l;
}
// Spans 12 to 64 of a 72-point square and is drawn at a quarter of its size, so it shows 13 points
// wide with room around it for strokes.
std::shared_ptr<ShapedGraphic> ZDStyleCell::protoShape() { return rectangle({12, 12, 52, 52}); }
std::shared_ptr<ShapedGraphic> ZDStyleCell::fillProto() { return rectangle({2, 2, 14, 14}); }

std::shared_ptr<Graphic> ZDStyleCell::prototypeForChit(const Graphic& g, unsigned s, bool outlineIcon) {
    using namespace ZDStyleKind;
    // The result is null for tables, for the font kind and, further down, for graphics that are
    // neither lines nor solids; callers must be ready for that.
    if (dynamic_cast<const TableGroup*>(&g) || s == Font) return nullptr;
    std::shared_ptr<Graphic> p;
    std::optional<Staged> st;
    if (auto* l = dynamic_cast<const LineGraphic*>(&g)) {
        if (s == Arrows) p = arrowProto();
        else if (s == Stroke) p = strokeProto();
        else p = protoLine();
        // Line types 1 and 3 get a line whose middle point lies off the straight, and type 2 one
        // with a right angle, because a line of two points could not show its course.
        if (s == All || s == LineType) {
            const int type = l->lineType();
            if (type == 1 || type == 3) p = multiPointProtoLine();
            else if (type == 2) p = orthoProtoLine();
        }
        // Staged starts from the prototype's own elements, so the prototype must be chosen before
        // this point.
        st.emplace(*p);
        st->take(*p, g, s);
        // Without outlineIcon the width is only cut to 10. With it, widths fall into steps: 20
        // becomes 9, 10 becomes 6, 2 grows to 3 and 0 stays 0. Kinds for which finishForKind sets
        // a width override the result.
        const double w = st->stroke->lineWidth();
        double reduced = w;
        if (!outlineIcon) reduced = std::min(w, 10.0);
        else if (w >= 15) reduced = 9;
        else if (w >= 8) reduced = 6;
        else if (w > 0) reduced = 3;
        if (reduced != w) st->stroke = st->stroke->styleWithLineWidth(reduced);
    } else if (auto* solid = dynamic_cast<const SolidGraphic*>(&g)) {
        if (s == Fill) {
            p = fillProto();
            st.emplace(*p);
            st->take(*p, g, Fill);
        } else if (s == Stroke) {
            // A stroke inside or outside an edge needs a closed shape to show the difference, so
            // it is drawn round a square; other strokes are shown as a plain line.
            const int type = strokeOf(g)->strokeType();
            const bool outline = type == StrokeStyleElement::StrokeInside || type == StrokeStyleElement::StrokeOutside;
            if (outline) p = fillProto();
            else p = strokeProto();
            st.emplace(*p);
            st->take(*p, g, Stroke);
            // The square leaves 2 points free on each side of the 18-point chit, so an outside
            // stroke wider than 2 would be cut off. An inside stroke of 4 still leaves 6 of the
            // square's 14 points open.
            st->limitWidth(!outline ? 10 : type == StrokeStyleElement::StrokeInside ? 4 : 2);
        } else {
            auto shape = protoShape();
            st.emplace(*shape);
            st->take(*shape, g, s == All ? AllButTextPlacement : s);
            if (s == All || s == Image) shape->setImageFill(solid->imageFill(), nullptr);
            // Six units are 1.5 points in the finished chit.
            st->limitWidth(6);
            if (st->stroke->cornerRadius() > 16) st->stroke = st->stroke->styleWithCornerRadius(16);
            if (s == All || s == Font) {
                // The text is reduced to a single "A" in the first character's attributes. Its 24
                // points come out as 6 in the chit, whatever size the original has.
                if (solid->textArea() && !solid->textArea()->isEmpty()) {
                    draw::TextAttributes a = solid->textArea()->contents().attributesAtIndex(0);
                    a.font = a.font ? a.font->withSize(24) : draw::Font::userFont(24);
                    // Set before textArea() is used, as the next line fills that area without
                    // testing it for null.
                    shape->setTextContents("A", nullptr);
                    shape->textArea()->setContents(draw::AttributedString("A", a), nullptr);
                } else {
                    shape->setTextContents("", nullptr);
                }
            }
            p = shape;
        }
    } else {
        return nullptr;
    }
    // Runs after the limits above because it may replace what they set. Both p and st hold a value
    // here, since the branch that sets neither has returned.
    finishForKind(*st, p->isLineGraphic(), s);
    // A line picture in a black (or nearly black) stroke is drawn in the
    // labels' colour in a dark appearance, so it shows.
    if (kit::isDarkAppearance() && p->isLineGraphic() && st->stroke) {
        // Nearly black means a brightness below 0.25. The stroke's alpha is carried over, so a
        // half-transparent line stays so, and pattern colours are left alone.
        const draw::Color& c = st->stroke->color();
        if (!c.patternImage() && c.brightness() < 0.25 && c.alpha() > 0)
            st->stroke = st->stroke->styleWithColor(chitInk().withAlpha(c.alpha()));
    }
    st->apply(*p);
    return p;
}

namespace {

// What a chit's prototype is made from: the kind, the picture's ink, the
// graphic's line type, its style elements (immutable, so the same element
// objects make the same prototype), its image fill and the attributes of its
// text's first character. Anything else a prototype holds is fixed.
struct ChitKey {
    unsigned kinds = 0;
    bool outlineIcon = false, isLine = false;
    int lineType = 0;
    draw::Color ink;
    // Compared by address, so equal styles in separate objects merely miss the cache. The key also
    // keeps its elements alive: were one freed, a new element at the same address could match a
    // stale prototype.
    std::shared_ptr<const StyleElement> fill, stroke, shadow;
    std::vector<std::shared_ptr<const StyleElement>> textStyles;
    std::shared_ptr<const ImageFill> image;
    std::optional<draw::TextAttributes> firstText;
    bool operator==(const ChitKey&) const = default;
};

ChitKey chitKey(const Graphic& g, unsigned kinds, bool outlineIcon) {
    using namespace ZDStyleKind;
    ChitKey k;
    k.kinds = kinds;
    k.outlineIcon = outlineIcon;
    // Prototypes may have the ink baked into their strokes, so a change of appearance that alters
    // the ink leads to new ones.
    k.ink = chitInk();
    k.fill = g.fillStyle();
    k.stroke = g.strokeStyle();
    k.shadow = g.shadowStyle();
    if (auto* l = dynamic_cast<const LineGraphic*>(&g)) {
        k.isLine = true;
        k.lineType = l->lineType();
    }
    // The text styles are listed only for kinds that show them, so a change of text placement does
    // not discard, say, a fill chit's prototype.
    if (kinds & (Font | TextPlacement)) {
        StyleDictionary all;
        g.addStylesToDictionary(all);
        for (auto& [name, style] : all)
            if (kindWantsElement(kinds & (Font | TextPlacement), name)) k.textStyles.push_back(style);
    }
    if (auto* solid = dynamic_cast<const SolidGraphic*>(&g)) {
        k.image = solid->imageFill();
        if (solid->textArea() && !solid->textArea()->isEmpty())
            k.firstText = solid->textArea()->contents().attributesAtIndex(0);
    }
    return k;
}

// Prototypes made for recent chits; the least recently drawn one makes way
// for a new one. A prototype is drawn and never changed once made, so chits
// of the same key draw the same one, its outline paths and text layout
// already made. Main thread only (chits render there).
struct CachedPrototype {
    ChitKey key;
    std::shared_ptr<Graphic> prototype;
    std::uint64_t lastUse = 0;
};
constexpr std::size_t PrototypeCacheSize = 48;

struct PrototypeCache {
    std::vector<CachedPrototype> entries;
    std::uint64_t clock = 0;
};

PrototypeCache& prototypeCache() {
    static PrototypeCache cache;
    return cache;
}

std::shared_ptr<Graphic> cachedPrototypeForChit(const Graphic& g, unsigned kinds, bool outlineIcon) {
    ChitKey key = chitKey(g, kinds, outlineIcon);
    PrototypeCache& cache = prototypeCache();
    const std::uint64_t now = ++cache.clock;
    for (CachedPrototype& e : cache.entries) {
        if (!(e.key == key)) continue;
        e.lastUse = now;
        // This is the cache's own object, not a copy; changing it would alter each chit that
        // shares the key.
        return e.prototype;
    }
    // The result may be null and is cached all the same, so an unsupported graphic is not examined
    // again on every draw.
    auto p = ZDStyleCell::prototypeForChit(g, kinds, outlineIcon);
    if (cache.entries.size() < PrototypeCacheSize) {
        // The pointer is copied, not moved, because it is also returned below.
        cache.entries.push_back({std::move(key), p, now});
    } else {
        // Replaced in place: the others stay where they are.
        auto oldest = std::min_element(cache.entries.begin(), cache.entries.end(),
                                       [](const CachedPrototype& a, const CachedPrototype& b) { return a.lastUse < b.lastUse; });
        *oldest = {std::move(key), p, now};
    }
    return p;
}

}  // namespace

void ZDStyleCell::clearPrototypeCache() {
    // Only the entries go; the clocks run on, so later stamps remain in order.
    prototypeCache().entries.clear();
    fontChitCache().entries.clear();
}
// Counts prototypes only; the font pictures are left out.
std::size_t ZDStyleCell::cachedPrototypeCount() { return prototypeCache().entries.size(); }

draw::Image::Ptr ZDStyleCell::styleChitImage(bool outlineIcon) const {
    using namespace ZDStyleKind;
    if (!graphic_) return nullptr;
    const Graphic& g = *graphic_;
    const unsigned s = cellStyle_;
    // Tables come before the tests on the kind, so they show the table picture whatever the cell
    // is set to.
    if (dynamic_cast<const TableGroup*>(&g)) return tableChit();
    const auto* solid = dynamic_cast<const SolidGraphic*>(&g);
    if (s == TextPlacement) return solid ? named(textPlacementImageName(*solid)) : named("Text_MiddleMiddle");
    // These tests apply to a single kind only. A combination goes on to the prototype even when
    // its graphic has no fill or stroke.
    if (s == Image && !(g.imageFill() && !g.imageFill()->isEmpty())) return named("NoImage");
    if (s == Stroke && !drawsStroke(g)) return named("NoStroke");
    if (s == Fill && !drawsFill(g)) return named("NoFill");
    if (s == Shadow && !drawsShadow(g)) return named("NoShadow");
    // Must come before the prototype lookup, because prototypeForChit makes nothing for fonts.
    if (s == Font) return fontChit(g);

    auto p = cachedPrototypeForChit(g, s, outlineIcon);
    ZDGraphic2Image renderer(p ? std::vector<std::shared_ptr<Graphic>>{p} : std::vector<std::shared_ptr<Graphic>>{},
                             nullptr);
    renderer.setDrawBackground(false);
    renderer.setDrawsLiveGraphics(true);
    // Area times scale is 18 points in all three cases: 18 x 1, 36 x 0.5 and 72 x 0.25.
    if (s == Fill || s == Stroke) {
        renderer.setBounds({0, 0, 18, 18});
        renderer.setScale(1);
    } else if (s == Arrows) {
        renderer.setBounds({0, 0, 36, 36});
        renderer.setScale(0.5);
    } else {
        renderer.setBounds({0, 0, 72, 72});
        renderer.setScale(0.25);
    }
    if (p) (void)p->solidPath();
    if (s != Shadow || !p) return renderer.screenImage(gScreenScale);
    // A shadow is cast only from what is drawn: the picture takes in the
    // graphic above it too, and the chit is its lower 72 x 72 points.
    renderer.setBounds({0, -100, 72, 172});
    // 72 by 172 at a quarter scale gives a picture 18 wide and 43 high.
    auto tall = renderer.screenImage(gScreenScale);
    if (!tall) return nullptr;
    draw::BitmapOptions o;
    o.scale = gScreenScale;
    o.flipped = true;
    auto target = draw::BitmapTarget::create({18, 18}, o);
    if (!target.ok()) return nullptr;
    // The top 25 points, where the raised graphic lies (100 x 0.25), fall outside the target;
    // points 25 to 43, holding the shadow alone, fill it.
    target.value()->context().drawImage(*tall, {0, -25, 18, 43});
    auto image = target.value()->makeImage();
    return image.ok() ? image.value() : nullptr;
}

fnd::Value ZDStyleCell::stylePropertyListForKinds(const Graphic& graphic, unsigned kinds) {
    StyleDictionary all, picked;
    graphic.addStylesToDictionary(all);
    for (auto& [name, style] : all)
        if (kindWantsElement(kinds, name)) picked[name] = style;
    return styleDictionaryPropertyList(picked);
}

// Several cells can write into one dictionary in turn. Style entries of the same name are
// overwritten by the later cell, the graphic type stays the first one written, and the kinds add
// up: a fill chit followed by a stroke chit leaves both bits in "StyleType".
void ZDStyleCell::addPropertyListRepresentation(fnd::Dictionary& d) const {
    if (!graphic_) return;
    const fnd::Value styles = stylePropertyListForKinds(*graphic_, cellStyle_);
    for (const auto& [k, v] : styles.dictionaryValue()) d[k] = v;
    if (!d.count("GraphicType")) {
        d["GraphicType"] = fnd::Value(graphic_->className());
        if (auto* t = dynamic_cast<const TableGroup*>(graphic_.get()))
            d["TableStyle"] = fnd::dict({{"RowCount", t->rows()}, {"ColumnCount", t->columns()}});
    }
    unsigned kinds = cellStyle_;
    if (auto it = d.find("StyleType"); it != d.end()) kinds |= unsigned(it->second.integerValue(0));
    d["StyleType"] = fnd::Value(kinds);
}

// Fails only for a value that is not a dictionary, and then leaves the cell untouched. A missing
// or unknown graphic type gives a rectangle, and a missing "StyleType" means all kinds.
bool ZDStyleCell::setPropertyListRepresentation(const fnd::Value& list) {
    if (!list.isDictionary()) {
        fnd::logLine("Style chit: the style list is not a dictionary");
        return false;
    }
    const fnd::Value* typeValue = list.find("GraphicType");
    const std::string type = typeValue && typeValue->isString() ? typeValue->stringValue() : "ShapedGraphic";
    const fnd::Value* kindsValue = list.find("StyleType");
    const unsigned kinds =
        kindsValue && kindsValue->isNumber() ? unsigned(kindsValue->integerValue(ZDStyleKind::All)) : ZDStyleKind::All;
    std::shared_ptr<Graphic> g;
    if (type == "TableGroup") {
        const fnd::Value& t = list["TableStyle"];
        const long long rows = t["RowCount"].integerValue(0), columns = t["ColumnCount"].integerValue(0);
        std::vector<std::shared_ptr<Graphic>> cells;
        // A table of more cells than a chit can show is not built cell by cell.
        if (rows > 0 && columns > 0 && rows <= TableGroup::MaximumRowsOrColumns &&
            columns <= TableGroup::MaximumRowsOrColumns)
            for (long long i = 0; i < rows * columns; ++i) cells.push_back(protoShape());
        // Each cell is 52 points square, so 2 rows and 3 columns make a frame 156 wide and 104
        // high. With no cells built, both counts drop to 0 so that they agree with the empty list.
        const int r = cells.empty() ? 0 : int(rows), c = cells.empty() ? 0 : int(columns);
        g = TableGroup::tableWithGraphics(cells, {0, 0, 52.0 * c, 52.0 * r}, r, std::vector<double>(std::size_t(r), 52.0),
                                          c, std::vector<double>(std::size_t(c), 52.0));
        if (!g) g = std::make_shared<TableGroup>();
        // The table does not pass through quiet() as the lines and rectangles do, so its
        // notifications are turned off here, before the style is applied.
        g->disallowNotifications();
    } else if (type == "LineGraphic") {
        g = protoLine();
    } else {
        g = protoShape();
    }
    // Has to precede setCellStyle, which draws the picture at once from whatever style the graphic
    // then has.
    g->applyStyle(styleDictionaryFromPropertyList(list), nullptr);
    setCellStyle(kinds, std::move(g));
    return true;
}

// Expects one kind at a time; a combination gets the general title. An empty answer means there is
// nothing to say, and toolTipString leaves such a line out.
std::string ZDStyleCell::titleForStyle(unsigned kind) const {
    using namespace ZDStyleKind;
    if (!graphic_) return {};
    const Graphic& g = *graphic_;
    if (dynamic_cast<const TableGroup*>(&g)) return tr("Table style");
    const auto* solid = dynamic_cast<const SolidGraphic*>(&g);
    switch (kind) {
    case Fill: return fillTitle(g);
    case Stroke: case LineType: case Arrows: return strokeTitle(g, kind);
    case Shadow: return drawsShadow(g) ? tr("Shadow") : tr("No Shadow");
    case Font: {
        std::optional<draw::Font> font;
        if (solid && solid->textArea() && !solid->textArea()->isEmpty())
            font = solid->textArea()->contents().attributesAtIndex(0).font;
        if (!font) font = fontFromFontInfo(defaultFontInfo());
        if (!font) return {};
        char buf[64];
        // The size is truncated, so 12.5 points reads "12 pt. ".
        std::snprintf(buf, sizeof buf, "%d pt. ", int(font->pointSize()));
        return buf + font->familyName();
    }
    case Image:
        if (!solid) return {};
        return g.imageFill() && !g.imageFill()->isEmpty() ? tr("Image") : tr("No Image");
    case ZDStyleKind::Shape:
        if (auto* shaped = dynamic_cast<const ShapedGraphic*>(&g)) return tr("Shape:") + shaped->shape()->shapeName();
        return " ";
    case TextPlacement: return solid ? tr("Text:") + " " + shortHumanReadableTextDescription(g) : std::string();
    default: return tr("All Styles");
    }
}

std::string ZDStyleCell::toolTipString() const {
    std::string out;
    // Visits the kinds from the lowest bit upward, one line for each that has a title. It stops
    // after TextPlacement, so a kind given a higher bit would need a new limit here.
    for (unsigned bit = 1; bit <= ZDStyleKind::TextPlacement; bit <<= 1) {
        if (!(cellStyle_ & bit)) continue;
        const std::string t = titleForStyle(bit);
        if (t.empty()) continue;
        if (!out.empty()) out += '\n';
        out += t;
    }
    return out;
}

std::string ZDStyleCell::shortHumanReadableTextDescription(const Graphic& graphic) {
    const auto* g = dynamic_cast<const SolidGraphic*>(&graphic);
    if (!g) return {};
    // Autosizing and offset text return before placement, alignment and rotation are looked at, so
    // their descriptions never mention them.
    if (g->textFlow() == TextPositionStyle::FlowResizeToFit) return tr("Autosizing");
    if (!g->textUseDefaultScale()) return tr("Offset");
    const int placement = g->textPositionStyle()->textPlacement();
    const int align = g->horizontalAlignment();
    std::string out;
    // Middle placement is named only together with centred text: placement 0 with alignment 0
    // gives "Top-Left", 1 with 2 gives "Right", and 2 with 1 gives "Bottom". Rotation is then
    // added, as in "Top-Left, Rotated".
    if (placement == 1 && align == 1) {
        out = tr("Centered");
    } else {
        if (placement == 0) out = tr("Top");
        else if (placement == 2) out = tr("Bottom");
        if (!out.empty() && align != 1) out += "-";
        if (align == 0) out += tr("Left");
        else if (align == 2) out += tr("Right");
        else if (align == 3) out += tr("Justified");
    }
    if (g->textRotation() != 0) out += tr(", Rotated");
    return out;
}
