// Visio shapes as graphics: groups, lines, library shapes, polygons and
// custom shapes, with their line, fill, picture, text, magnets and notes;
// and the Connect rows that attach line ends.

#include <cmath>

#include "DPVisioXMLImporter.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "VisioCells.h"
#include "draw/AttributedString.h"

using namespace visio;
using draw::BezierPath;
using draw::Point;
using draw::Rect;

namespace {

// A style made from the graphic's own by changing only values that differed
// is known to differ from it: clearing the old style first spares the
// setter its comparison of the two whole styles (through their property lists).
void replaceStyle(Graphic& graphic, std::shared_ptr<const StrokeStyleElement> stroke) {
    graphic.setStrokeStyle(nullptr, nullptr);
    graphic.setStrokeStyle(std::move(stroke), nullptr);
}
void replaceStyle(Graphic& graphic, std::shared_ptr<const FillStyleElement> fill) {
    graphic.setFillStyle(nullptr, nullptr);
    graphic.setFillStyle(std::move(fill), nullptr);
}

Rect unionOfBounds(const BezierPath* stroke, const BezierPath* fill) {
    Rect r;
    bool have = false;
    for (const BezierPath* p : {stroke, fill}) {
        if (!p || p->isEmpty()) continue;
        Rect b = p->bounds();
        if (have) {
            const double x0 = std::min(r.minX(), b.minX()), y0 = std::min(r.minY(), b.minY());
            const double x1 = std::max(r.maxX(), b.maxX()), y1 = std::max(r.maxY(), b.maxY());
            b = {x0, y0, x1 - x0, y1 - y0};
        }
        r = b;
        have = true;
    }
    return r;
}

double graphicRotation(double angle) {
    return -std::fmod(std::fmod(angle * 360 / (2 * M_PI), 360) + 360, 360);
}

// Visio LinePattern -> the model's line-pattern code (0 solid).
int linePatternCode(std::int64_t pattern) {
    if (pattern <= 1 || pattern > 23) return 0;
    if (pattern <= 8) return static_cast<int>(pattern) + 2;
    if (pattern == 9) return 1;
    return static_cast<int>(pattern) + 1;
}

const char* arrowName(std::int64_t index) {
    switch (index) {
        case 1: case 3: case 7: case 12: return "StickArrow";
        case 2: case 4: case 6: case 13: return "FilledArrow";
        case 5: case 8: return "SharpArrow";
        case 9: return "HalfStickArrow";
        case 10: case 42: return "FilledBall";
        case 11: return "FilledBox";
        case 14: return "UMLInheritance";
        case 15: case 16: case 17: case 18: case 19: return "Arrow";
        case 20: case 41: return "Ball";
        case 21: return "Box";
        case 22: return "Diamond";
        case 24: return "Bar";
        case 25: return "DoubleBar";
        case 27: return "CrowsFeet";
        case 28: return "CrowBar";
        case 29: return "CrowBall";
        case 30: return "BarBall";
        case 39: return "FilledDoubleArrow";
        case 40: return "DoubleArrow";
        case 43: return "DoubleStickArrow";
        default: return nullptr;
    }
}

double arrowSize(double index) {
    static const double sizes[] = {1.0, 2.0, 2.5, 3.5, 4.5, 11.0, 23.0};
    const int i = static_cast<int>(index);
    return i >= 0 && i <= 6 ? sizes[i] : 2.0;
}

draw::TextAlignment alignmentFor(std::int64_t horzAlign) {
    switch (horzAlign) {
        case 1: return draw::TextAlignment::Center;
        case 2: return draw::TextAlignment::Right;
        case 3: case 4: return draw::TextAlignment::Justified;
        default: return draw::TextAlignment::Left;
    }
}

}  // namespace

std::shared_ptr<const Shape> DPVisioXMLImporter::customShapeForOutline(const BezierPath& unitPath) {
    // Equal outlines share one shape; the counter advances for every attempt
    // and skips names the library already has.
    std::string name;
    do {
        name = "visioImport-" + std::to_string(++customShapeCounter_);
    } while (Shape::shapeWithShapeName(name) && customShapeCounter_ < 1000000);
    for (const auto& [path, shape] : newLoadableShapes_)
        if (pathsAreEqualWithinTolerance(path, unitPath, 1e-5)) return shape;
    auto shape = std::make_shared<LoadableShape>(name, unitPath, -1.0, std::string());
    Shape::registerShape(shape);
    newLoadableShapes_.push_back({unitPath, shape});
    return shape;
}

std::vector<std::shared_ptr<Graphic>> DPVisioXMLImporter::importShape(DPVisioXMLShape& shape, DPVisioXMLShape* group,
                                                                      ZDModel& model) {
    const double s = currentDrawingScale_ != 0 ? currentDrawingScale_ : 1;
    const double H = currentPageHeight_;
    if (std::fabs(shape.pinX) > 1e15 || std::fabs(shape.pinY) > 1e15 || !std::isfinite(shape.width) ||
        !std::isfinite(shape.height))
        return {};

    // Layers: imported when any listed layer is unknown or visible.
    if (shape.layerMember && !shape.layerMember->empty()) {
        bool visible = false;
        std::size_t start = 0;
        const std::string& list = *shape.layerMember;
        while (!visible && start <= list.size()) {
            std::size_t semi = list.find(';', start);
            const std::string ix = list.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            auto it = layers_.find(ix);
            if (it == layers_.end()) visible = true;
            else {
                const std::string v = cellText(it->second.get(), "Visible");
                if (v.empty() || leadingInteger(v) != 0) visible = true;
            }
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        if (!visible) return {};
    }

    const bool isGroup = shape.type && *shape.type == "Group";
    const bool isGroupDrawing = shape.type && *shape.type == "DPVisioXMLGroupDrawingShapeType";
    std::optional<BezierPath> stroke = shape.strokePath(), fill = shape.fillPath();
    if (const DPVisioXMLShape* d = drawingShapeForShape(shape); d && d != &shape) {
        stroke = d->strokePath();
        fill = d->fillPath();
        // A master's geometry is drawn for the master's size: stretch it to the instance's.
        if (d->width != 0 && d->height != 0 && shape.width != 0 && shape.height != 0 &&
            (d->width != shape.width || d->height != shape.height)) {
            const auto t = draw::AffineTransform::scaling(shape.width / d->width, shape.height / d->height);
            if (stroke) stroke->transform(t);
            if (fill) fill->transform(t);
        }
        shape.geometryCount = d->geometryCount;
        shape.cannotBeRepresentedAsLine = d->cannotBeRepresentedAsLine;
        shape.lineIsCurvy = d->lineIsCurvy;
    }
    const bool strokeEmpty = !stroke || stroke->isEmpty();
    const bool fillEmpty = !fill || fill->isEmpty();

    std::shared_ptr<Graphic> g;
    if (isGroup) g = std::make_shared<Group>();
    else g = std::make_shared<ShapedGraphic>();

    const auto scaleDown = draw::AffineTransform::scaling(1 / s, 1 / s);
    BezierPath strokeS = stroke ? stroke->transformed(scaleDown) : BezierPath();
    BezierPath fillS = fill ? fill->transformed(scaleDown) : BezierPath();

    Rect r = unionOfBounds(strokeEmpty ? nullptr : &strokeS, fillEmpty ? nullptr : &fillS);
    if (strokeEmpty && fillEmpty) r = {0, 0, 0, 0};
    if (r.size.width == 0) r.size.width = std::fabs(shape.width / s);
    if (r.size.height == 0) r.size.height = std::fabs(shape.height / s);
    if (strokeEmpty && fillEmpty) r.origin = {0, 0};
    const draw::AffineTransform T = shape.visioToDravelTransform(s, true, true, H);
    const Point c{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    const Point tc = T.transformPoint(c);
    const Rect placed{tc.x - r.size.width / 2, tc.y - r.size.height / 2, r.size.width, r.size.height};
    const double rotation = graphicRotation(shape.angle);
    const bool noDrawing = shape.geometryCount == 0 || (strokeEmpty && fillEmpty);

    if (!isGroup) {
        auto sg = std::static_pointer_cast<ShapedGraphic>(g);
        if (noDrawing) {
            if (ZDVisioLogLevel >= 1) log_.push_back("Creating a non-drawing basic rectangle to hold some unadorned text");
            sg->setShape(Shape::rectangle(), placed, nullptr);
        } else {
            // The outline in the unit square, y down like the library's shapes.
            const double sx = r.size.width > 1e-14 ? 1 / r.size.width : 1;
            const double sy = r.size.height > 1e-14 ? 1 / r.size.height : 1;
            draw::AffineTransform unit(sx, 0, 0, -sy, -r.origin.x * sx, 1 + r.origin.y * sy);
            BezierPath nStroke = strokeS.transformed(unit), nFill = fillS.transformed(unit);
            if (ZDVisioLogLevel >= 3) log_.push_back("normalized stroke path has " + std::to_string(nStroke.elementCount()) + " elements");
            const ZDEncodedSegmentSet strokeSet = countedSetOfEncodedStrokeSegments(nStroke);
            const ZDEncodedSegmentSet fillSet = countedSetOfEncodedStrokeSegments(nFill);
            std::shared_ptr<const Shape> builtIn;
            for (const auto& [name, sets] : builtInShapes_)
                if (!strokeSet.empty() && sets.first == strokeSet && (fillEmpty || sets.second == fillSet)) {
                    builtIn = Shape::shapeWithShapeName(name);
                    break;
                }
            if (builtIn) {
                sg->setShape(builtIn, placed, nullptr);
            } else {
                bool closed = false;
                if (!shape.lineIsCurvy) {
                    closed = strokeS.isEmpty() ||
                             strokeS.elementAt(strokeS.elementCount() - 1).endPoint() == strokeS.elementAt(0).endPoint();
                }
                const std::int64_t pattern = sectionStyleSheet(shape, Section::Line).linePattern;
                const bool custom = (!shape.shapeWasOriginallyALineInVisio && shape.lineIsCurvy) ||
                                    shape.cannotBeRepresentedAsLine || (pattern == 0 && !closed) ||
                                    shape.geometryCount > 1 ||
                                    (!fillEmpty && !pathsAreEqualWithinTolerance(fillS, strokeS, 1e-5));
                if (custom || isGroupDrawing) {
                    const BezierPath& outline = strokeEmpty ? nFill : nStroke;
                    sg->setShape(customShapeForOutline(outline), placed, nullptr);
                } else if (closed) {
                    // A polygon: the outline's corners, unrotated on the canvas, turned after.
                    const draw::AffineTransform T0 = shape.visioToDravelTransform(s, false, true, H);
                    std::vector<Point> points;
                    bool moved = false;
                    for (const draw::PathElement& e : strokeS.elements()) {
                        if (e.type == draw::PathElementType::LineTo) points.push_back(T0.transformPoint(e.points[0]));
                        else if (e.type == draw::PathElementType::MoveTo && !moved) {
                            points.push_back(T0.transformPoint(e.points[0]));
                            moved = true;
                        }
                    }
                    if (points.size() >= 2) points.pop_back();
                    BezierPath polygon = BezierPath::polygon(points, true);
                    // Centred where the rotated shape's centre lands.
                    const Rect pb = polygon.bounds();
                    polygon.transform(draw::AffineTransform::translation(tc.x - (pb.origin.x + pb.size.width / 2),
                                                                        tc.y - (pb.origin.y + pb.size.height / 2)));
                    if (polygon.isEmpty() || pb.size.width <= 0 || pb.size.height <= 0) {
                        sg->setShape(customShapeForOutline(nStroke), placed, nullptr);
                    } else {
                        sg->setShape(BezierShape::shapeWithPath(polygon, polygon.bounds()), polygon.bounds(), nullptr);
                    }
                } else {
                    g = makeLine(shape, strokeS, T);
                }
            }
        }
    }

    const Rect localBounds = r;
    if (!isGroup) {
        importShapeLine(shape, *g);
        importShapeFill(shape, *g, fillEmpty || (g->isLineGraphic()));
        importShapeImage(shape, *g);
        if (noDrawing) {
            if (g->strokeStyle() && g->strokeStyle()->draws()) g->setStrokeStyleDraws(false, nullptr);
            if (g->fillStyle() && g->fillStyle()->draws()) g->setFillStyleDraws(false, nullptr);
        }
    } else {
        std::vector<std::shared_ptr<Graphic>> members;
        for (auto& child : shape.shapes) {
            for (auto& m : importShape(*child, &shape, model)) {
                if (m->isGroup() && static_cast<Group&>(*m).graphics().empty()) continue;
                members.insert(members.begin(), m);
            }
        }
        if (shape.geometryCount != 0 && (!strokeEmpty || !fillEmpty) && shape.displayMode != 0) {
            auto own = shape.copy();
            own->type = "DPVisioXMLGroupDrawingShapeType";
            own->parent = shape.parent;
            auto drawn = importShape(*own, group, model);
            if (shape.displayMode == 2) members.insert(members.begin(), drawn.begin(), drawn.end());
            else members.insert(members.end(), drawn.begin(), drawn.end());
        }
        // Front first: later members (drawn over earlier ones in Visio) lead.
        auto grp = Group::groupWithGraphics(members);
        if (!grp) grp = std::make_shared<Group>();
        g = grp;
    }

    if (!isGroupDrawing) {
        importShapeNotesAndCustomData(shape, *g);
        importShapeConnections(shape, *g, localBounds);
        if (shape.shapeID) setGraphic(g, *shape.shapeID);
    }

    std::shared_ptr<Graphic> label = importShapeText(shape, *g);
    std::vector<std::shared_ptr<Graphic>> answer{g};
    if (label && label != g) {
        if (g->isLineGraphic()) {
            answer.push_back(label);  // the line's label, after it
        } else {
            // The text shape over the graphic, joined with it into a new group that takes its place.
            auto joined = Group::groupWithGraphics({label, g});
            if (joined) answer = {joined};
            else answer.push_back(label);
        }
    }
    if (!g->isGroup() && !g->isLineGraphic()) {
        auto* sg = static_cast<ShapedGraphic*>(g.get());
        const bool bezier = dynamic_cast<const BezierShape*>(sg->shape().get()) != nullptr;
        if (shape.flipX) g->flipHorizontallyWithUndoManager(nullptr);
        if (shape.flipY) g->flipVerticallyWithUndoManager(nullptr);
        if (rotation != 0 && rotation != -0.0) g->setRotation(rotation, nullptr);
        else if (bezier && rotation != 0) g->setRotation(rotation, nullptr);
    }

    if (noDrawing && !isGroup) {
        TextArea* text = g->textArea();
        if ((!text || text->isEmpty()) && !g->imageFill()) {
            if (shape.shapeID) graphicsTable_.erase(*shape.shapeID);
            return {};
        }
    }
    return answer;
}

std::shared_ptr<Graphic> DPVisioXMLImporter::makeLine(const DPVisioXMLShape& shape, const BezierPath& strokeS,
                                                      const draw::AffineTransform& T) {
    auto line = std::make_shared<LineGraphic>();
    const DPVisioXMLStyleSheet& sheet = *shape.styleSheet;
    const DPVisioXMLStyleSheet& def = defaultStyleSheet();
    std::map<std::string, std::int64_t> props;
    bool hopsOn = false;
    if (sheet.lookForHops) {
        std::int64_t code = sheet.conLineJumpCode ? sheet.conLineJumpCode
                            : def.conLineJumpCode ? def.conLineJumpCode
                                                  : static_cast<std::int64_t>(currentDefaultJumpCode_);
        std::int64_t style = sheet.conLineJumpStyle ? sheet.conLineJumpStyle
                             : def.conLineJumpStyle ? def.conLineJumpStyle
                                                    : static_cast<std::int64_t>(currentDefaultJumpStyle_);
        props["ConLineJumpCode"] = code;
        props["ConLineJumpStyle"] = style;
        hopsOn = code != 1 && code != 4;
    }
    int lineType = 0;
    if (sheet.objType == 2) {
        props["ShapeRouteStyle"] =
            sheet.shapeRouteStyle ? sheet.shapeRouteStyle : static_cast<std::int64_t>(currentDefaultRouteStyle_);
        props["ConLineRouteExt"] =
            sheet.conLineRouteExt ? sheet.conLineRouteExt : static_cast<std::int64_t>(currentDefaultConRouteStyle_);
    } else if (shape.lineIsCurvy) {
        lineType = 1;
        props["ShapeRouteStyle"] = 0;
        props["ConLineRouteExt"] = 2;
    } else {
        props["ShapeRouteStyle"] = 2;
        props["ConLineRouteExt"] = 0;
    }
    const BezierPath path = strokeS.transformed(T);
    std::vector<Point> points;
    bool sawLine = false, sawHop = false, inHop = false, moved = false;
    auto addCurvePoints = [&](std::size_t i) {
        for (int k = 1; k <= 7; ++k) points.push_back(pointOfPathElementAtParameter(path, i, k / 8.0));
        points.push_back(path.elementAt(i).endPoint());
    };
    for (std::size_t i = 0; i < path.elementCount(); ++i) {
        const draw::PathElement& e = path.elementAt(i);
        switch (e.type) {
            case draw::PathElementType::MoveTo:
                if (!moved) points.push_back(e.points[0]);
                moved = true;
                break;
            case draw::PathElementType::LineTo:
                inHop = false;
                points.push_back(e.points[0]);
                sawLine = true;
                break;
            case draw::PathElementType::CurveTo:
                if (sawLine && hopsOn) {
                    sawHop = true;
                    if (!inHop && !points.empty()) points.pop_back();
                    inHop = true;
                } else {
                    addCurvePoints(i);
                    hopsOn = false;
                }
                break;
            case draw::PathElementType::ClosePath: break;
        }
    }
    int hopType = -1;
    if (!sawHop) {
        hopType = 0;
        props["ConLineJumpCode"] = 1;
    } else if (inHop && points.size() <= 1) {
        for (std::size_t i = 0; i < path.elementCount(); ++i) {
            const draw::PathElement& e = path.elementAt(i);
            if (e.type == draw::PathElementType::CurveTo) addCurvePoints(i);
            else if (e.type != draw::PathElementType::ClosePath) points.push_back(e.points[0]);
        }
    }
    if (points.size() < 2) {
        const Point p = points.empty() ? T.transformPoint({0, 0}) : points.front();
        points = {p, p};
    }
    line->setPoints(points, nullptr);
    // The line's stroke is set once, with its other values (importShapeLine).
    pendingLineType_ = lineType;
    pendingHopType_ = hopType;
    if (shape.shapeID) connectorProperties_[*shape.shapeID] = props;
    return line;
}

void DPVisioXMLImporter::importShapeLine(const DPVisioXMLShape& shape, Graphic& graphic) {
    const DPVisioXMLStyleSheet& sheet = sectionStyleSheet(shape, Section::Line);
    const auto current = graphic.strokeStyle() ? graphic.strokeStyle() : StrokeStyleElement::defaultStroke();
    // Each value is changed only where it differs, and the style set only when
    // one did: setting a style compares it with the old one, which is costly.
    auto st = current;
    if (auto c = colorForCell(sheet.lineColor, sheet.lineColorTrans); c && !(*c == st->color())) st = st->styleWithColor(*c);
    double weight = sheet.lineWeight;
    if (!std::isfinite(weight) || weight < 0) weight = 0;
    weight = std::min(weight, 1000.0);
    if (weight != st->lineWidth()) st = st->styleWithLineWidth(weight);
    if (const int pattern = linePatternCode(sheet.linePattern); pattern != st->linePattern())
        st = st->styleWithLinePattern(pattern);
    if (const bool draws = sheet.linePattern != 0; draws != st->draws()) st = st->styleWithDraws(draws);
    const auto cap = sheet.lineCap == 1 ? draw::LineCapStyle::Square
                     : sheet.lineCap == 2 ? draw::LineCapStyle::Butt
                                          : draw::LineCapStyle::Round;
    if (cap != st->lineCap()) st = st->styleWithLineCap(cap);
    if (sheet.rounding > 0 && std::isfinite(sheet.rounding) && std::min(sheet.rounding, 1000.0) != st->cornerRadius())
        st = st->styleWithCornerRadius(std::min(sheet.rounding, 1000.0));
    if (graphic.isLineGraphic()) {
        // Visio's begin is the line's tail, its end the head.
        if (const char* n = arrowName(sheet.beginArrow))
            if (auto end = LineEnd::lineEndWithName(n); end != st->tailArrow()) st = st->styleWithTailArrow(end);
        if (const char* n = arrowName(sheet.endArrow))
            if (auto end = LineEnd::lineEndWithName(n); end != st->headArrow()) st = st->styleWithHeadArrow(end);
        if (const double scale = arrowSize(sheet.beginArrowSize) / 2; scale != st->tailScale()) st = st->styleWithTailScale(scale);
        if (const double scale = arrowSize(sheet.endArrowSize) / 2; scale != st->headScale()) st = st->styleWithHeadScale(scale);
        if (pendingLineType_ && pendingLineType_ != st->lineType()) st = st->styleWithLineType(pendingLineType_);
        if (pendingHopType_ >= 0 && pendingHopType_ != st->hopType()) st = st->styleWithHopType(pendingHopType_);
        pendingLineType_ = 0;
        pendingHopType_ = -1;
    }
    if (st != current) replaceStyle(graphic, st);
}

void DPVisioXMLImporter::importShapeFill(const DPVisioXMLShape& shape, Graphic& graphic, bool fillPathIsEmpty) {
    if (graphic.isLineGraphic()) return;
    const DPVisioXMLStyleSheet& sheet = sectionStyleSheet(shape, Section::Fill);
    const auto current = graphic.fillStyle() ? graphic.fillStyle() : FillStyleElement::defaultFill();
    auto fill = current;
    const auto fg = colorForCell(sheet.fillForegnd, sheet.fillForegndTrans);
    const auto bg = colorForCell(sheet.fillBkgnd, sheet.fillBkgndTrans);
    const std::int64_t p = sheet.fillPattern;
    if (fg && !(*fg == fill->color())) fill = fill->styleWithColor(*fg);
    bool draws = p != 0 && !fillPathIsEmpty;
    if (p >= 25 && p <= 40 && bg) {
        // Gradients: linear for the straight ones, radial for the rest.
        fill = fill->styleWithGradientColor(*bg);
        fill = fill->styleWithFillType(p <= 34 ? FillStyleElement::LinearGradient : FillStyleElement::RadialGradient);
        static const double angles[] = {0, 90, 180, 270, 0, 90, 45, 135, 225, 315};
        if (p <= 34) fill = fill->styleWithGradientAngle(angles[(p - 25) % 10]);
    }
    if (draws != fill->draws()) fill = fill->styleWithDraws(draws);
    if (fill != current) replaceStyle(graphic, fill);

    const auto shadowNow = graphic.shadowStyle();
    if (!shadowNow) return;
    if (sheet.shdwPattern == 0) {
        if (shadowNow->draws()) graphic.setShadowStyle(shadowNow->styleWithDraws(false), nullptr);
        return;
    }
    auto shadow = shadowNow;
    if (auto c = colorForCell(sheet.shdwForegnd, sheet.shdwForegndTrans)) shadow = shadow->styleWithColor(*c);
    Point v = currentPageShadowVector_;
    if (sheet.shapeShdwType != 0) {
        if (sheet.shapeShdwOffsetX != 0) v.x = sheet.shapeShdwOffsetX;
        if (sheet.shapeShdwOffsetY != 0) v.y = sheet.shapeShdwOffsetY;
    }
    graphic.setShadowStyle(shadow->styleWithShadowVector(v)->styleWithDraws(true), nullptr);
}

void DPVisioXMLImporter::importShapeImage(const DPVisioXMLShape& shape, Graphic& graphic) {
    if (shape.imageReadFailed) imageReadError_ = true;
    auto* solid = dynamic_cast<SolidGraphic*>(&graphic);
    if (!solid) return;
    if (!shape.image) {
        if (shape.imageReadFailed) {
            // The picture could not be read: a grey stand-in shows where it was.
            solid->setFillStyle(FillStyleElement::fillWithColor(draw::Color::fromRGB255(128, 128, 128)), nullptr);
        }
        return;
    }
    auto reference = portfolio_->addImageReference(ImageReference::referenceWithImage(shape.image));
    solid->setImageReference(reference, nullptr);
    solid->setStrokeStyleDraws(false, nullptr);
}

void DPVisioXMLImporter::importShapeNotesAndCustomData(const DPVisioXMLShape& shape, Graphic& graphic) {
    if (shape.comments && !shape.comments->empty()) graphic.setNotesString(*shape.comments, nullptr);
    if (shape.properties && !shape.properties->empty()) {
        fnd::Dictionary data;
        for (const auto& [k, v] : *shape.properties) data[k] = fnd::Value(v);
        graphic.setUserData(fnd::Value(std::move(data)), nullptr);
    }
}

void DPVisioXMLImporter::importShapeConnections(const DPVisioXMLShape& shape, Graphic& graphic, const Rect& local) {
    auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(&graphic);
    if (!magnetic) return;
    const double s = currentDrawingScale_ != 0 ? currentDrawingScale_ : 1;
    // An instance that lists no connection points has its master shape's,
    // placed relative to the master's own outline.
    const DPVisioXMLShape* source = &shape;
    Rect bounds = local;
    for (std::size_t hops = 0; source && (!source->magnetPoints || source->magnetPoints->empty()) &&
                               hops <= masters_.size();
         ++hops) {
        source = masterShapeFor(*source);
        if (!source) return;
        auto stroke = source->strokePath();
        const auto& fill = source->fillPath();
        bounds = unionOfBounds(stroke ? &*stroke : nullptr, fill ? &*fill : nullptr);
        if (bounds.size.width == 0) bounds.size.width = std::fabs(source->width);
        if (bounds.size.height == 0) bounds.size.height = std::fabs(source->height);
        bounds = {bounds.origin.x / s, bounds.origin.y / s, bounds.size.width / s, bounds.size.height / s};
    }
    if (!source || !source->magnetPoints || source->magnetPoints->empty()) return;
    std::vector<Point> magnets;
    for (const Point& p : *source->magnetPoints) {
        if (!(bounds.size.width > 0) || !(bounds.size.height > 0)) continue;  // zero-sized: no magnets
        const double x = (p.x / s - bounds.origin.x) / bounds.size.width - 0.5;
        const double y = 0.5 - (p.y / s - bounds.origin.y) / bounds.size.height;
        if (std::isfinite(x) && std::isfinite(y)) magnets.push_back({x, y});
    }
    if (!magnets.empty()) magnetic->setMagnetPositions(std::move(magnets), nullptr);
}

void DPVisioXMLImporter::importConnect(const ZFXMLElement& connect) {
    const std::string from = connect.attribute("FromSheet"), to = connect.attribute("ToSheet");
    std::string fromCell = connect.attribute("FromCell");
    // Without a cell, the part tells the end: 9 the begin point, 12 the end point.
    if (fromCell.empty()) {
        const std::int64_t fromPart = leadingInteger(connect.attribute("FromPart"));
        if (fromPart == 9) fromCell = "BeginX";
        else if (fromPart == 12) fromCell = "EndX";
    }
    auto lineIt = graphicsTable_.find(from), targetIt = graphicsTable_.find(to);
    if (lineIt == graphicsTable_.end() || targetIt == graphicsTable_.end()) return;
    auto* line = dynamic_cast<LineGraphic*>(lineIt->second.get());
    if (!line || targetIt->second.get() == line || targetIt->second->isLineGraphic()) return;
    // ToPart 100 + n is connection point n; anything else the outline.
    const std::int64_t part = leadingInteger(connect.attribute("ToPart"));
    int info = Connection::NoMagnet;
    if (part >= 100 && part < 100 + 100000) {
        auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(targetIt->second.get());
        if (magnetic && static_cast<std::size_t>(part - 100) < magnetic->magnets().size()) info = static_cast<int>(part - 100) + 1;
    }
    auto connection = std::make_shared<Connection>(targetIt->second, info);
    if (fromCell == "BeginX") line->setTail(connection, nullptr);
    else if (fromCell == "EndX") line->setHead(connection, nullptr);
    else return;
    if (auto props = connectorProperties_.find(from); props != connectorProperties_.end()) {
        auto code = props->second.find("ConLineJumpCode");
        if (code != props->second.end() && code->second != 1 && code->second != 4 && line->strokeStyle())
            line->setStrokeStyle(line->strokeStyle()->styleWithHopType(1), nullptr);
        auto route = props->second.find("ShapeRouteStyle");
        if (route != props->second.end() && line->strokeStyle() && line->strokeStyle()->lineType() == 0 &&
            (route->second == 1 || route->second == 5 || route->second == 6 || route->second == 16))
            line->setStrokeStyle(line->strokeStyle()->styleWithLineType(StrokeStyleElement::OrthogonalLine), nullptr);
    }
}

std::shared_ptr<Graphic> DPVisioXMLImporter::importShapeText(const DPVisioXMLShape& shape, Graphic& graphic) {
    const DPVisioXMLShape* source = textShapeForShape(shape);
    if (!source || !source->textElement) return nullptr;
    const DPVisioXMLStyleSheet& own = *shape.styleSheet;
    if (own.hideText) return nullptr;

    // Runs of text with the character row (cp) and paragraph row (pp) in force;
    // fields (fld) show their text.
    draw::AttributedString text;
    std::string cp = "0", pp = "0";
    auto attributesFor = [&](const std::string& charIX, const std::string& paraIX) {
        const DPVisioXMLChar& ch = charStyle(charIX, shape);
        const DPVisioXMLPara& para = paragraphStyle(paraIX, shape);
        draw::TextAttributes a;
        std::string family = "Helvetica";
        if (ch.font) {
            auto it = fontTable_.find(*ch.font);
            family = it != fontTable_.end() ? it->second : *ch.font;
            if (!family.empty() && std::isdigit(static_cast<unsigned char>(family[0]))) family = "Helvetica";
        }
        double size = ch.size > 0 && ch.size < 2000 ? ch.size : 12;
        a.font = draw::Font::withFamily(family, size, (ch.style & 1) ? draw::FontWeightBold : draw::FontWeightRegular,
                                        (ch.style & 2) != 0);
        a.foregroundColor = colorForCell(ch.color, ch.colorTrans).value_or(draw::Color::blackColor());
        if (ch.style & 4) a.underlineStyle = draw::UnderlineStyle::Single;
        draw::ParagraphStyle ps;
        ps.alignment = alignmentFor(para.horzAlign);
        a.paragraphStyle = ps;
        return a;
    };
    std::vector<std::pair<const ZFXMLElement*, std::size_t>> stack{{source->textElement.get(), 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->children().size()) {
            stack.pop_back();
            continue;
        }
        const ZFXMLNode& childNode = node->children()[next++];
        if (childNode.isElement()) {
            const std::string& n = childNode.element->name();
            if (n == "cp") cp = childNode.element->attribute("IX", "0");
            else if (n == "pp") pp = childNode.element->attribute("IX", "0");
            else stack.emplace_back(childNode.element.get(), 0);
            continue;
        }
        if (childNode.text.empty()) continue;
        std::string run = childNode.text;
        // Visio ends paragraphs with line feeds; the last one ends the text.
        text.append(draw::AttributedString(run, attributesFor(cp, pp)));
    }
    std::string plain = text.string();
    while (!plain.empty() && (plain.back() == '\n' || plain.back() == '\r')) {
        plain.pop_back();
        if (text.length() > 0) text.deleteCharacters({text.length() - 1, 1});
    }
    if (text.length() == 0) return nullptr;

    return placeText(shape, graphic, text);
}

std::shared_ptr<Graphic> DPVisioXMLImporter::placeText(const DPVisioXMLShape& shape, Graphic& graphic,
                                                       const draw::AttributedString& text) {
    const double s = currentDrawingScale_ != 0 ? currentDrawingScale_ : 1;
    const DPVisioXMLStyleSheet& xf = sectionStyleSheet(shape, Section::TextXForm);
    const DPVisioXMLStyleSheet& block = sectionStyleSheet(shape, Section::TextBlock);
    double tw = xf.txtWidth / s, th = xf.txtHeight / s;
    if (tw == 0) tw = std::fabs(shape.width / s);
    if (th == 0) th = std::fabs(shape.height / s);
    // The text block's transform: the shape's, then the block's pin, angle and local pin.
    auto blockTransform = [&](bool rotation) {
        draw::AffineTransform t = shape.visioToDravelTransform(s, rotation, true, currentPageHeight_);
        t.translate(xf.txtPinX / s, xf.txtPinY / s);
        if (rotation) t.rotateRadians(xf.txtAngle);
        t.translate(-xf.txtLocPinX / s, -xf.txtLocPinY / s);
        return t;
    };
    // The text background: "0" none, else the colour of the index below it.
    std::optional<draw::Color> background;
    if (block.textBkgnd && !block.textBkgnd->empty()) {
        if ((*block.textBkgnd)[0] == '#') {
            background = colorForCell(block.textBkgnd, block.textBkgndTrans);
        } else if (const std::int64_t ix = leadingInteger(*block.textBkgnd); ix > 0) {
            background = colorForCell(std::to_string(ix - 1), block.textBkgndTrans);
        }
    }
    const int placement = block.verticalAlign == 0 ? 0 : block.verticalAlign == 2 ? 2 : 1;
    const double padding = std::max(0.0, std::min(block.leftMargin, block.rightMargin));
    const Rect b = graphic.bounds();

    auto* solid = dynamic_cast<SolidGraphic*>(&graphic);
    const bool plain = solid && (b.size.width != 0 || b.size.height != 0) && !background && !graphic.isLineGraphic() &&
                       xf.txtAngle == 0 && !graphic.isGroup();
    if (plain) {
        // The text position's values are gathered into one style, set once
        // and only when it changed: each set compares the whole style.
        const auto before = solid->textPositionStyle() ? solid->textPositionStyle()
                                                       : TextPositionStyle::defaultTextPosition();
        auto position = before;
        if (placement != position->textPlacement()) position = position->styleWithTextPlacement(placement);
        if (position->paddings().left != padding || position->paddings().right != padding) {
            TextPaddings pads = position->paddings();
            pads.left = pads.right = padding;
            position = position->styleWithPaddings(pads);
        }
        const bool fills = std::fabs(tw - b.size.width) <= 0.001 && std::fabs(th - b.size.height) <= 0.001 &&
                           xf.txtPinX == xf.txtLocPinX && xf.txtPinY == xf.txtLocPinY;
        if (!fills && b.size.width > 0 && b.size.height > 0) {
            // The block's centre and size as the text's offset from the centre and scale.
            const Point c = blockTransform(false).transformPoint({tw / 2, th / 2});
            position = position->styleWithUseDefaultScale(false)
                           ->styleWithOffsetFromCenter(
                               {(c.x - b.center().x) / (b.size.width / 2), (c.y - b.center().y) / (b.size.height / 2)})
                           ->styleWithScaleFactor(draw::Size{tw / b.size.width, th / b.size.height});
        }
        solid->textArea()->setContents(text, nullptr);
        if (position != before) solid->setTextPositionStyle(position, nullptr);
        return std::shared_ptr<Graphic>();
    }

    // A text-holding shape over the text block: the graphic itself when it
    // draws nothing, else a new one (a line's label, a group's caption).
    std::shared_ptr<ShapedGraphic> holder;
    const bool reuse = solid && !b.isEmpty() && !graphic.isLineGraphic() && !graphic.isGroup() &&
                       !graphicWillDrawAnything(graphic);
    if (!reuse) holder = std::make_shared<ShapedGraphic>();
    ShapedGraphic& h = reuse ? static_cast<ShapedGraphic&>(graphic) : *holder;
    if (h.strokeStyle() && h.strokeStyle()->draws()) h.setStrokeStyleDraws(false, nullptr);
    if (background) h.setFillStyle(FillStyleElement::fillWithColor(*background), nullptr);
    else if (h.fillStyle() && h.fillStyle()->draws()) h.setFillStyleDraws(false, nullptr);
    if (auto shadow = h.shadowStyle(); shadow && shadow->draws()) h.setShadowStyle(shadow->styleWithDraws(false), nullptr);
    h.setPaddingAroundTextInPixels(padding, nullptr);
    h.textArea()->setContents(text, nullptr);
    if (DPVisioXMLStyleSheet::isEmptyTextStyleSheet(xf) && !graphic.isLineGraphic() && !b.isEmpty()) {
        h.setShape(Shape::rectangle(), b, nullptr);
        h.setTextPlacement(placement, nullptr);
    } else {
        // Centred on the block's centre; a block without height (a line's) gets one line of text.
        const double w = tw > 0 ? tw : 144, hh = th > 0 ? th : 18;
        Point c = blockTransform(true).transformPoint({tw / 2, th / 2});
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) c = b.center();
        h.setShape(Shape::rectangle(), Rect{c.x - w / 2, c.y - hh / 2, w, hh}, nullptr);
    }
    const double angle = xf.txtAngle + shape.angle;
    if (const double r = graphicRotation(angle); r != 0 && std::isfinite(r)) h.setRotation(r, nullptr);
    else if (reuse) h.setRotation(0, nullptr);
    if (reuse) return std::shared_ptr<Graphic>();
    return holder;
}
