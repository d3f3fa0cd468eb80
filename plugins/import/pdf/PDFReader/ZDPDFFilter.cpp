/*
 * Turns each page of a PDF into editable graphics on a canvas of its own. An import finds the
 * portfolio, opens the file and scans the pages in order; the parser calls back into a builder
 * made for that page, which converts paths, text runs and images as they come. New graphics go in
 * at index 0, so the front of the first layer's list is the latest one, and the clip handling
 * relies on this. Outlines of several subpaths become registered shapes, shared across pages
 * through the filter's outline map.
 */
#include "ZDPDFFilter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDImportStatus.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvPDFParser/ZPDFPageParser.h"
#include "draw/BezierPath.h"
#include "foundation/Error.h"
#include "foundation/FileTypes.h"

namespace {

// One counter serves every filter in the process, so two imports don't give their shapes the same
// name. Being atomic, it hands out distinct numbers on concurrent threads too.
std::atomic<unsigned long> shapeCounter{0};

// What makeShape needs to choose a kind of graphic: whether anything is drawn at all, whether a
// curve occurs, whether a second subpath follows and whether the outline ends where it began.
struct Classified {
    bool segments = false, curved = false, severalSubpaths = false, closed = false;
};

// Walks the path with a current point, as a PDF renderer would. An outline counts as closed
// without a ClosePath when it returns to its start: (0,0), (10,0), (10,10), (0,0) is closed. The
// first element must carry a point, since points[0] is read from it.
Classified classify(const std::vector<zpdf::PathElement>& path) {
    Classified c;
    if (path.empty()) return c;
    draw::Point first = path[0].points[0], last = first, subpathStart = first;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const auto& e = path[i];
        switch (e.kind) {
        case zpdf::PathElement::LineTo:
            c.segments = true;
            last = e.points[0];
            break;
        case zpdf::PathElement::CurveTo:
            c.segments = c.curved = true;
            last = e.points[2];
            break;
        case zpdf::PathElement::MoveTo:
            // A move that ends the path draws nothing, so it doesn't count as another subpath.
            if (i + 1 < path.size()) c.severalSubpaths = true;
            subpathStart = e.points[0];
            last = e.points[0];
            break;
        case zpdf::PathElement::ClosePath:
            c.closed = true;
            // After a close, drawing continues from the start of the current subpath, not from the
            // last point drawn.
            last = subpathStart;
            break;
        }
    }
    if (last == first) c.closed = true;
    return c;
}

draw::BezierPath bezierPath(const std::vector<zpdf::PathElement>& path) {
    draw::BezierPath p;
    for (const auto& e : path) switch (e.kind) {
        case zpdf::PathElement::MoveTo: p.moveTo(e.points[0]); break;
        case zpdf::PathElement::LineTo: p.lineTo(e.points[0]); break;
        // The parser stores the two controls first and the end point third, while curveTo takes
        // the end point first; mixing up the orders would bend every curve wrongly.
        case zpdf::PathElement::CurveTo: p.curveTo(e.points[2], e.points[0], e.points[1]); break;
        case zpdf::PathElement::ClosePath: p.closePath(); break;
        }
    return p;
}

// Control points count as well, so the box holds the whole curve but may exceed it: a curve from
// (0,0) to (10,0) with controls (0,10) and (10,10) rises only to 7.5, yet its box is 10 high.
draw::Rect boundsOf(const std::vector<zpdf::PathElement>& path) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& e : path) {
        int n = e.kind == zpdf::PathElement::CurveTo ? 3 : e.kind == zpdf::PathElement::ClosePath ? 0 : 1;
        for (int k = 0; k < n; ++k) {
            minX = std::min(minX, e.points[k].x), maxX = std::max(maxX, e.points[k].x);
            minY = std::min(minY, e.points[k].y), maxY = std::max(maxY, e.points[k].y);
        }
    }
    // With no point seen, minX is still infinite; the empty rectangle keeps infinities out of the
    // graphics.
    if (!std::isfinite(minX)) return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

// The points of an open polyline, up to a close or a last move.
std::vector<draw::Point> polylinePoints(const std::vector<zpdf::PathElement>& path) {
    std::vector<draw::Point> points;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto& e = path[i];
        if (e.kind == zpdf::PathElement::ClosePath || (e.kind == zpdf::PathElement::MoveTo && i + 1 == path.size())) break;
        // A curve contributes its end point alone; its controls are dropped.
        points.push_back(e.kind == zpdf::PathElement::CurveTo ? e.points[2] : e.points[0]);
    }
    return points;
}

// The outline's elements with their points rounded to a millionth, as a key.
std::string outlineKey(const draw::BezierPath& unit) {
    std::string key;
    char buf[64];
    for (std::size_t i = 0; i < unit.elementCount(); ++i) {
        const draw::PathElement& e = unit.elementAt(i);
        // The leading letter tells element kinds apart, so a move and a line to the same point
        // give different keys.
        key += static_cast<char>('a' + static_cast<int>(e.type));
        for (const draw::Point& p : e.points) {
            // Unit-square coordinates lie between 0 and 1, so a pair such as "0.500000,0.250000;"
            // fits the buffer easily.
            std::snprintf(buf, sizeof buf, "%.6f,%.6f;", p.x, p.y);
            key += buf;
        }
    }
    return key;
}

// The font a PDF names by its PostScript name ("ABCDEF+Georgia-BoldItalic",
// also "Georgia,Bold"). One that is not installed keeps its family, weight
// and slant, drawn with fontconfig's match for the family, so bold and serif
// text does not turn into regular sans.
draw::Font fontForPostScriptName(std::string name, double size) {
    // The tag is cut only if something follows it, so "ABCDEF+" alone stays as it is and the name
    // can't become empty here.
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name.erase(0, 7);  // the subset tag
    if (auto font = draw::Font::withName(name, size)) return *font;
    // "Georgia,Bold" becomes "Georgia-Bold" for the fallback; the exact name has already been
    // tried with its comma.
    if (auto comma = name.find(','); comma != std::string::npos) name[comma] = '-';
    // A name such as ",Bold" is now "-Bold" and has no family to match, so the user font stands
    // in.
    if (name.empty() || name.front() == '-') return draw::Font::userFont(size);
    return draw::Font::withNameOrFallback(name, size);
}

}  // namespace

// Lives for one page's scan and holds only references, so the filter, canvas and portfolio must
// outlive it. A clip still pending at the end of a page is dropped with it.
class ZDPDFFilter::PageBuilder : public zpdf::PageParserDelegate {
public:
    PageBuilder(ZDPDFFilter& filter, ZDModel& canvas, ZDPortfolio& portfolio)
        : filter_(filter), canvas_(canvas), portfolio_(portfolio) {}

    void fillPath(const zpdf::GraphicsState& s) override { makeShape(s, false, true); }
    void strokePath(const zpdf::GraphicsState& s) override { makeShape(s, true, false); }
    void strokeAndFillPath(const zpdf::GraphicsState& s) override { makeShape(s, true, true); }
    // Remembers the latest graphic if it is a solid one. Whether it shows an image is checked
    // later, when makeShape next finishes a solid graphic. The canvas must have at least one
    // layer.
    void clip(const zpdf::GraphicsState&) override {
        const auto& graphics = canvas_.layers()[0]->graphics();
        if (!graphics.empty() && dynamic_cast<SolidGraphic*>(graphics.front().get())) pendingClip_ = graphics.front();
    }

    void drawText(const zpdf::GraphicsState& s) override {
        if (s.text.empty()) return;
        double size = std::fabs(s.fontSize);
        // The test is written so that NaN fails it too. A size of -9 has become 9 by now, while
        // 0.05 or 5000 falls back to 12.
        if (!(size > 0.1 && size < 2000)) size = 12;
        draw::TextAttributes a;
        a.font = fontForPostScriptName(s.fontName, size);
        if (s.fillColor) a.foregroundColor = s.fillColor->withAlpha(s.fillAlpha);
        if (s.characterSpacing != 0 && std::isfinite(s.characterSpacing)) a.kerning = s.characterSpacing;
        // The 10 by 10 box is only a start. Padding, wrapping and contents are set before
        // sizeToFitText so that the fitted size reflects them; the final position is set after
        // that.
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
        shape->setStrokeStyleDraws(false, nullptr);
        shape->setFillStyleDraws(false, nullptr);
        shape->setShadowStyleDraws(false, nullptr);
        shape->setPaddingAroundTextInPixels(0, nullptr);
        shape->setVerticalPadding(0, nullptr);
        shape->setAutoWrap(false, nullptr);
        shape->textArea()->setContents(draw::AttributedString(s.text, a), nullptr);
        shape->textArea()->setHorizontalAlignment(draw::TextAlignment::Left, nullptr);
        shape->sizeToFitText(nullptr);
        draw::Size box = shape->geometricBounds().size;
        // The baseline start is the text's bottom left less its descent: the box sits on the baseline.
        double ascent = a.font->ascender();
        // The origin is the box's top: with the baseline at y = 100 and an ascender of 9, it lies
        // at 91.
        shape->setBounds({s.baselineStart.x, s.baselineStart.y - ascent, box.width, box.height}, nullptr);
        canvas_.addGraphic(shape, 0, nullptr);
    }

    void drawImage(const draw::Image::Ptr& image, const draw::Rect& r, const zpdf::GraphicsState&) override {
        if (!image) return;
        draw::Rect b = r;
        // A mirrored image has a negative extent. The origin moves before the sign is flipped: x =
        // 50 with width -20 becomes x = 30 with width 20.
        if (b.size.width < 0) b.origin.x += b.size.width, b.size.width = -b.size.width;
        if (b.size.height < 0) b.origin.y += b.size.height, b.size.height = -b.size.height;
        if (!(b.size.width > 0 && b.size.height > 0)) return;
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", b);
        shape->setStrokeStyleDraws(false, nullptr);
        shape->setFillStyleDraws(false, nullptr);
        shape->setShadowStyleDraws(false, nullptr);
        // The shape takes the reference the portfolio returns, not the one handed in.
        auto reference = portfolio_.addImageReference(ImageReference::referenceWithImage(image));
        shape->setImageReference(reference, nullptr);
        canvas_.addGraphic(shape, 0, nullptr);
    }

private:
    // Picks the simplest graphic that can hold the outline: a polyline, a Bézier line, a single
    // Bézier shape or, for several subpaths, a custom shape. It then applies stroke, fill and
    // shadow, and last any pending clip.
    void makeShape(const zpdf::GraphicsState& s, bool stroke, bool fill) {
        // Without a fill colour, a stroke-and-fill is treated as a plain stroke, which also lets
        // an open path become a line.
        if (fill && !s.fillColor) fill = false;
        if (!stroke && !fill) return;
        if (s.path.size() < 2) return;
        Classified c = classify(s.path);
        if (!c.segments) return;
        draw::Rect bounds = boundsOf(s.path);
        std::shared_ptr<Graphic> graphic;
        // A box without width or height can't be mapped to the unit square, which divides by both,
        // so such paths become lines whatever their other traits.
        bool flat = bounds.size.width == 0 || bounds.size.height == 0;
        if ((!c.curved && !fill && !c.severalSubpaths && !c.closed) || flat) {
            auto points = polylinePoints(s.path);
            if (points.size() < 2) return;
            graphic = LineGraphic::lineWithPoints(points);
        } else if (c.curved && !fill && !c.severalSubpaths && !c.closed) {
            // An open curve: a Bézier line through its end points, the controls relative to them.
            std::vector<draw::Point> points{s.path[0].points[0]}, controls;
            for (std::size_t i = 1; i < s.path.size(); ++i) {
                const auto& e = s.path[i];
                draw::Point from = points.back();
                if (e.kind == zpdf::PathElement::CurveTo) {
                    // Each segment adds exactly two offsets, the first from its start and the
                    // second from its end. From (0,0) to (10,0) with controls (0,10) and (10,10),
                    // both offsets are (0,10).
                    controls.push_back(e.points[0] - from);
                    controls.push_back(e.points[1] - e.points[2]);
                    points.push_back(e.points[2]);
                } else if (e.kind == zpdf::PathElement::LineTo) {
                    // Zero offsets put the controls on the end points, which keeps the segment
                    // straight and the count at two per segment.
                    controls.push_back({0, 0});
                    controls.push_back({0, 0});
                    points.push_back(e.points[0]);
                }
            }
            auto line = LineGraphic::lineWithPoints(points);
            auto style = (line->lineStyle() ? line->lineStyle() : StrokeStyleElement::defaultStroke())->styleWithLineType(StrokeStyleElement::BezierLine);
            line->setStrokeStyle(style, nullptr);
            line->setRelativeControlPoints(controls, nullptr);
            graphic = line;
        } else if (!c.severalSubpaths) {
            draw::BezierPath path = bezierPath(s.path);
            auto shape = std::make_shared<ShapedGraphic>();
            // Here the path stays in page coordinates and the bounds say where it lies, unlike
            // customShape, which scales to the unit square first.
            shape->setShape(BezierShape::shapeWithPath(path, bounds), bounds, nullptr);
            graphic = shape;
        } else {
            graphic = customShape(s, bounds);
        }
        if (!graphic) return;
        canvas_.addGraphic(graphic, 0, nullptr);
        if (!stroke) {
            graphic->setStrokeStyleDraws(false, nullptr);
        } else if (s.strokeColor) {
            // Starts from the graphic's own style, or the default if it has none, and replaces the
            // PDF's attributes in it. A width of 0, negative or not finite becomes 1.
            auto st = (graphic->strokeStyle() ? graphic->strokeStyle() : StrokeStyleElement::defaultStroke())
                          ->styleWithDraws(true)
                          ->styleWithColor(s.strokeColor->withAlpha(s.strokeAlpha))
                          ->styleWithLineWidth(s.lineWidth > 0 && std::isfinite(s.lineWidth) ? s.lineWidth : 1)
                          ->styleWithLineJoin(s.lineJoin)
                          ->styleWithLineCap(s.lineCap);
            graphic->setStrokeStyle(st, nullptr);
        }
        if (auto* solid = dynamic_cast<SolidGraphic*>(graphic.get())) {
            if (fill && solid->fillStyle())
                solid->setFillStyle(solid->fillStyle()->styleWithDraws(true)->styleWithColor(s.fillColor->withAlpha(s.fillAlpha)), nullptr);
            else
                solid->setFillStyleDraws(false, nullptr);
            solid->setShadowStyleDraws(false, nullptr);
            // An image drawn just before, clipped to this outline, is shown by it.
            if (auto clip = pendingClip_.lock()) {
                auto* clipSolid = dynamic_cast<SolidGraphic*>(clip.get());
                if (clipSolid && clipSolid->imageFill() && clip.get() != graphic.get()) {
                    solid->setImageFill(clipSolid->imageFill(), nullptr);
                    // The outline now carries the image, so the rectangle that first showed it
                    // goes; otherwise the unclipped image would still be visible.
                    canvas_.removeGraphics({clip.get()}, nullptr);
                }
                // One solid graphic uses up the clip, even when the remembered graphic had no
                // image.
                pendingClip_.reset();
            }
        } else {
            graphic->setShadowStyleDraws(false, nullptr);
        }
    }

    std::shared_ptr<Graphic> customShape(const zpdf::GraphicsState& s, const draw::Rect& bounds) {
        if (!(bounds.size.width > 0 && bounds.size.height > 0)) return nullptr;
        // The outline in the shapes' unit square, (0,0)-(1,1), which the
        // graphic stretches to the bounds.
        draw::BezierPath unit;
        auto map = [&](draw::Point p) {
            // With bounds at (100,200) sized 50 by 20, the point (125,205) maps to (0.5,0.25).
            return draw::Point{(p.x - bounds.origin.x) / bounds.size.width, (p.y - bounds.origin.y) / bounds.size.height};
        };
        for (const auto& e : s.path) switch (e.kind) {
            case zpdf::PathElement::MoveTo: unit.moveTo(map(e.points[0])); break;
            case zpdf::PathElement::LineTo: unit.lineTo(map(e.points[0])); break;
            case zpdf::PathElement::CurveTo: unit.curveTo(map(e.points[2]), map(e.points[0]), map(e.points[1])); break;
            case zpdf::PathElement::ClosePath: unit.closePath(); break;
            }
        std::string name = "pdfImport-" + std::to_string(++shapeCounter);
        // Outlines equal in the unit square share one registered shape (the counter still advances).
        std::string key = outlineKey(unit);
        // Looking up a new key creates a null entry, which marks the outline as not yet seen. As a
        // reference into the map, it stores the shape for later pages when assigned below.
        std::shared_ptr<const Shape>& use = filter_.shapesByOutline_[key];
        if (!use) {
            auto made = std::make_shared<const LoadableShape>(name, unit, -1, std::string());
            filter_.shapes_.push_back(made);
            Shape::registerShape(made);
            use = made;
        }
        auto shape = std::make_shared<ShapedGraphic>();
        shape->setShape(use, bounds, nullptr);
        return shape;
    }

    ZDPDFFilter& filter_;
    ZDModel& canvas_;
    ZDPortfolio& portfolio_;
    std::weak_ptr<Graphic> pendingClip_;
};

ZDPDFFilter::ZDPDFFilter() = default;
ZDPDFFilter::~ZDPDFFilter() = default;

// One set of hooks serves the process, created on first use. The plug-in fills it when registering
// its classes; callers test each hook, since it may be unset.
ZDPDFFilter::Hooks& ZDPDFFilter::hooks() {
    static Hooks h;
    return h;
}

// The number most recently used in a shape name, or 0 before the first.
unsigned long ZDPDFFilter::lastShapeNumber() { return shapeCounter.load(); }

bool ZDPDFFilter::settingsAreComplete() {
    setTargetChoice(1);
    return true;
}

fnd::Status ZDPDFFilter::readFromFileWithError() {
    // Keeps the portfolio alive during the import, as the code below works with a raw pointer.
    std::shared_ptr<ZDPortfolio> held;
    if (document() && hooks().portfolioOfDocument) held = hooks().portfolioOfDocument(*document());
    ZDPortfolio* portfolio = held ? held.get() : model() ? model()->portfolio() : nullptr;
    if (!portfolio) return fnd::Error("DravelErrorDomain", 1, "There is no drawing to import the PDF document into.");
    auto opened = zpdf::Document::open(fileToBeOpened());
    if (!opened) return opened.error();
    // Done only once the file has opened, so a PDF that fails to open leaves the document's
    // margins alone.
    if (document() && hooks().clearPageMargins) hooks().clearPageMargins(*document());
    return importDocument(**opened, *portfolio);
}

fnd::Status ZDPDFFilter::importDocument(const zpdf::Document& document, ZDPortfolio& portfolio) {
    ZDImportStatus& status = ZDImportStatus::sharedStatus();
    int pages = document.pageCount();
    status.setTotalWork(pages);
    // Guarantees that models()[0] exists when no target model was set.
    if (portfolio.models().empty()) portfolio.addModelAtIndex(0, nullptr);
    std::shared_ptr<ZDModel> first = model() ? model() : portfolio.models()[0];
    // The further pages fill canvases outside the document, which takes them
    // in one step at the end: no notice or undo per page.
    std::vector<std::shared_ptr<ZDModel>> further = portfolio.modelsToAdd(pages > 1 ? static_cast<std::size_t>(pages - 1) : 0);
    for (int page = 1; page <= pages; ++page) {
        // Cancelling before the final insertion leaves the further canvases out of the portfolio;
        // page 1 is drawn directly on its own canvas.
        if (status.isCancelled()) return fnd::Error::userCancelled();
        // Pages count from 1 and the first has its own canvas, so page 2 uses further[0].
        std::shared_ptr<ZDModel> canvas = page == 1 ? first : further[static_cast<std::size_t>(page - 2)];
        setModel(canvas);
        PageBuilder builder(*this, *canvas, portfolio);
        document.scanPage(page, builder);
        draw::Size size = document.mediaBoxSize(page);
        // A page without a usable media box leaves the canvas size as it was.
        if (size.width > 0 && size.height > 0) {
            canvas->setCanvasSizeIsMeasuredInPages(false, nullptr);
            canvas->setCanvasSize(size, nullptr);
        }
        status.incrementWork();
    }
    if (status.isCancelled()) return fnd::Error::userCancelled();
    // Appends after the existing canvases: three pages imported into a portfolio of two fill one
    // and add two, making four.
    portfolio.insertModels(further, portfolio.models().size(), nullptr);
    return {};
}
