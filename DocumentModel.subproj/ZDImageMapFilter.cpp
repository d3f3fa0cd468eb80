/*
 * Turns a list of graphics into the text of an HTML client-side image map, one area for each
 * linked shape or solid graphic, in canvas list order. mapText sets up the transform from canvas
 * points to picture pixels and hands each graphic to appendGraphic, which descends into groups and
 * line labels, carrying the link in force down to them. Jumps between canvases become relative
 * file names built by sheetTitleFilename, so the exported pages must be saved under the names it
 * gives. The two public representations differ in that one refuses non-ASCII text and the other
 * adds the image tag that uses the map.
 */
#include "DocumentModel.subproj/ZDImageMapFilter.h"

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvFoundation/ZFIRIEncoding.h"

namespace {

// Coordinates are written as their integer part.
std::string coord(double v) { return std::to_string(static_cast<long>(std::trunc(v))); }

// True for a URL link with a non-empty URL or a jump link that has a jump; other link types count
// as no link. appendGraphic dereferences documentJump() unchecked on the strength of this test.
bool usable(const std::shared_ptr<const Link>& link) {
    if (!link) return false;
    if (link->linkType() == Link::URLLink) return !link->url().empty();
    return link->linkType() == Link::JumpLink && link->documentJump();
}

}  // namespace

// Slash and colon are replaced in the title only, so "A/B" with extension "html" gives "A-B.html".
// Equal titles give equal names.
std::string ZDImageMapFilter::sheetTitleFilename(const std::string& title, const std::string& extension) {
    std::string name = title.empty() ? "Canvas" : title;
    for (char& c : name)
        if (c == '/' || c == ':') c = '-';
    return extension.empty() ? name : name + "." + extension;
}

std::optional<std::string> ZDImageMapFilter::hrefForModel(const ZDModel* model) const {
    if (!model) return std::nullopt;
    return fullyEncodeAsIURI(sheetTitleFilename(model->sheetTitle(), extension_));
}

// inherited is null or has already passed usable(), so the link chosen here needs no second check.
// A hidden layer on a group drops its members too.
void ZDImageMapFilter::appendGraphic(std::string& out, const Graphic& g, const ZDModel& model,
                                     const Transform& transform, const std::shared_ptr<const Link>& inherited) const {
    if (const ZDLayer* layer = g.layer(); layer && !layer->isVisible()) return;
    // A graphic's own usable link wins over the one from its group or line; an unusable one falls
    // back to the inherited link.
    const std::shared_ptr<const Link> link = usable(g.link()) ? g.link() : inherited;
    if (g.isGroup()) {
        for (const auto& member : static_cast<const Group&>(g).graphics())
            if (member) appendGraphic(out, *member, model, transform, link);
        return;
    }
    if (dynamic_cast<const LineGraphic*>(&g)) {
        // A line has no area of its own; its labels without a link of their
        // own take the line's (a label with one is written where it stands).
        if (!link) return;
        std::vector<Graphic*> labels;
        g.addLabelGraphics(labels);
        // Labels with their own usable link are skipped here, or they would be written twice.
        for (const Graphic* label : labels)
            if (label && !usable(label->link())) appendGraphic(out, *label, model, transform, link);
        return;
    }
    if (!link) return;

    // The link text first: a jump that leads nowhere drops the area.
    std::string href;
    if (link->linkType() == Link::URLLink) {
        href = fullyEncodeAsIURIReference(link->url());
    } else {
        const DocumentJump& jump = *link->documentJump();
        const ZDModel* target = jump.model();
        if (!target) {
            const ZDPortfolio* portfolio = model.portfolio();
            if (!portfolio) return;
            const auto& models = portfolio->models();
            long i = -1;
            for (std::size_t k = 0; k < models.size(); ++k)
                if (models[k].get() == &model) i = static_cast<long>(k);
            if (i < 0) return;
            long t = i;
            // Jump types other than next and previous leave t at this canvas's own index. With
            // three canvases, a next jump from index 2 gives t = 3 and so no area.
            if (jump.type() == DocumentJump::NextModelJump) t = i + 1;
            else if (jump.type() == DocumentJump::PreviousModelJump) t = i - 1;
            // The image map keeps no wrap-around: past either end there is no area.
            if (t < 0 || t >= static_cast<long>(models.size())) return;
            target = models[static_cast<std::size_t>(t)].get();
        }
        href = hrefForModel(target).value_or("");
    }

    const draw::Rect f = g.frame();
    const draw::Point o = transform(f.origin);
    const double w = f.size.width * transform.factor, h = f.size.height * transform.factor;
    std::string area;
    auto polygon = [&](const draw::BezierPath& path) {
        area = "\t<area shape=poly coords=\"";
        bool first = true;
        draw::Point last, start;
        for (const draw::PathElement& e : path.elements()) {
            if (e.type == draw::PathElementType::MoveTo) start = e.points[0];
            // Each element adds just its end point, so curves become straight chords; closing a
            // path returns to its latest starting point.
            const draw::Point p = transform(e.type == draw::PathElementType::ClosePath ? start : e.endPoint());
            // Points are compared before truncation, so neighbours less than a pixel apart may
            // still print the same pair.
            if (!first && p == last) continue;
            if (!first) area += ",";
            area += coord(p.x) + "," + coord(p.y);
            last = p;
            first = false;
        }
        area += "\"";
    };
    if (const auto* shaped = dynamic_cast<const ShapedGraphic*>(&g)) {
        const std::string name = shaped->shape() ? shaped->shape()->shapeName() : "";
        // The frame describes a rectangle only while it is unrotated; a turned one goes through
        // the polygon branch. The far edges are truncated after adding: x 10.6 with width 5.6
        // prints 10 and 16, not 15.
        if (name == "Rectangle" && g.rotation() == 0) {
            area = "\t<area shape=rect coords=\"" + coord(o.x) + "," + coord(o.y) + "," + coord(o.x + w) + "," +
                   coord(o.y + h) + "\"";
        } else if (name == "Circle" && w == h) {
            area = "\t<area shape=circle coords=\"" + coord(o.x + w / 2) + "," + coord(o.y + h / 2) + "," +
                   coord(w / 2) + "\"";
        } else {
            const double radius = g.strokeStyle() ? g.strokeStyle()->cornerRadius() : 0;
            polygon(g.pathOfType(1, 0, nullptr, 1, radius, false));
        }
    } else if (const auto* solid = dynamic_cast<const SolidGraphic*>(&g)) {
        // A solid graphic's area is its text rectangle, not its frame.
        polygon(draw::BezierPath::rect(solid->textRect()));
    } else {
        return;
    }
    if (!href.empty()) area += " href=\"" + href + "\"";
    area += ">\n";
    out += area;
}

std::string ZDImageMapFilter::mapText(const std::vector<std::shared_ptr<Graphic>>& graphics, const ZDModel& model,
                                      const draw::Rect& region, double pixelsPerPoint, double scale) const {
    // The factor is rounded to single precision before use, which can change a truncated
    // coordinate: 0.7 becomes about 0.69999999, so 10 points at scale 1 print 6 rather than 7.
    const double k = static_cast<float>(pixelsPerPoint > 0 ? pixelsPerPoint : 1.0);
    const Transform transform{region.origin, k * scale};
    std::string out = "<map name=\"DravelExport\">\n";
    for (const auto& g : graphics)
        if (g) appendGraphic(out, *g, model, transform, nullptr);
    out += "</map>\n";
    return out;
}

std::optional<fnd::Bytes> ZDImageMapFilter::imageMapRepresentation(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                                   const ZDModel& model, const draw::Rect& region,
                                                                   double pixelsPerPoint, double scale) const {
    const std::string text = mapText(graphics, model, region, pixelsPerPoint, scale);
    // One byte outside ASCII makes the whole map fail, rather than being replaced or dropped.
    for (unsigned char c : text)
        if (c >= 0x80) return std::nullopt;
    return fnd::Bytes(text.begin(), text.end());
}

fnd::Bytes ZDImageMapFilter::HTMLRepresentation(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                const ZDModel& model, const std::string& imageFile,
                                                const draw::Rect& region, double pixelsPerPoint, double scale) const {
    std::string text = mapText(graphics, model, region, pixelsPerPoint, scale);
    // The usemap name must match the map name written by mapText, or the browser finds no areas
    // for the image.
    text += "<img border=0 src=\"" + fullyEncodeAsIURIReference(imageFile) + "\" usemap=\"#DravelExport\">\n";
    return fnd::Bytes(text.begin(), text.end());
}
