/*
 * Turns a scope into a list of drawings and later writes each one out as SVG text. make() works
 * out bounds, name, backgrounds and clip per drawing and takes the snapshots, all through its
 * local lambda add. exportFileWrapper() replays those snapshots into an in-memory SVG target
 * shifted to the drawing's origin, then may insert a title and metadata into the finished text.
 * Drawings and the results of fileNames() are paired by index, so both must keep the order in
 * which make() added them.
 */
#include "DravelSVG/SVGExporter.h"

#include <cmath>

#include "DravelShapes/CanvasDescriptor.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDRenderSnapshot.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "draw/Context.h"
#include "draw/Targets.h"

// One SVG drawing: its area, what it shows (snapshots), its file name.
struct SVGExporter::Drawing {
    std::string name;   // without ".svg"
    std::string title;  // the canvas or artboard
    // Finite and larger than zero both ways, since make() drops a drawing that fails hasArea().
    draw::Rect bounds;
    std::optional<draw::Color> backgroundColor;
    // Null unless backgrounds were asked for and the canvas has a background graphic.
    std::shared_ptr<const ZDRenderSnapshot> background;
    std::shared_ptr<const ZDRenderSnapshot> graphics;
    // Set for artboards only; it limits the graphics but not the background.
    std::optional<draw::BezierPath> clip;
};

namespace {

// Names from titles: "/" would split the path (the desktop shows ":" as "/").
std::string fileSafe(std::string name) {
    // "Plans 1/2" becomes "Plans 1:2", so it stays one file name instead of a folder and a file.
    for (char& c : name)
        if (c == '/') c = ':';
    return name;
}

bool isDrawn(const Graphic& g, bool nonPrinting) {
    const ZDLayer* layer = g.layer();
    // A graphic without a layer has nothing that could hide it, so it counts as drawn.
    if (!layer) return true;
    // Hidden and artboard layers are never exported.
    if (!layer->isVisible() || layer->isArtboardLayer()) return false;
    return layer->isPrintable() || nonPrinting;
}

// Front-first graphics in drawing order (back first), those that are drawn.
std::vector<std::shared_ptr<Graphic>> drawingOrder(const std::vector<std::shared_ptr<Graphic>>& frontFirst,
                                                   bool nonPrinting) {
    std::vector<std::shared_ptr<Graphic>> order;
    // Walking backwards turns front, middle, back into back, middle, front, so that later drawing
    // covers earlier. Null entries are skipped here, which lets callers pass lists with gaps.
    for (auto it = frontFirst.rbegin(); it != frontFirst.rend(); ++it)
        if (*it && isDrawn(**it, nonPrinting)) order.push_back(*it);
    return order;
}

bool hasArea(const draw::Rect& r) {
    // The finite tests come first because an infinite width would pass the > 0 test and then reach
    // the SVG target as its size.
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height) && r.size.width > 0 && r.size.height > 0;
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // Control characters other than tab and line ends are not allowed in XML.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
        }
    }
    return out;
}

// The title and description put just inside the root element.
std::string metadataElements(const std::string& title, const std::optional<SVGExporter::Metadata>& meta) {
    std::string out = "<title>" + xmlEscaped(title) + "</title>\n";
    out += "<metadata><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><rdf:Description rdf:about=\"\">";
    out += "<dc:format>image/svg+xml</dc:format>";
    // The document's own title is preferred here, while the title element above keeps the name of
    // the canvas or artboard. An empty title, creator or date counts as not given.
    out += "<dc:title>" + xmlEscaped(meta && !meta->title.empty() ? meta->title : title) + "</dc:title>";
    if (meta && !meta->creator.empty()) out += "<dc:creator>" + xmlEscaped(meta->creator) + "</dc:creator>";
    if (meta && !meta->date.empty()) out += "<dc:date>" + xmlEscaped(meta->date) + "</dc:date>";
    out += "</rdf:Description></rdf:RDF></metadata>\n";
    return out;
}

}  // namespace

SVGExporter::SVGExporter() = default;
SVGExporter::~SVGExporter() = default;

std::unique_ptr<SVGExporter> SVGExporter::make(const ExportScope& scope, bool includeBackgrounds,
                                               bool includeNonPrintingLayers, bool includeMetadata,
                                               std::optional<Metadata> metadata) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SVGExporter> exporter(new SVGExporter());
    exporter->includeMetadata_ = includeMetadata;
    exporter->metadata_ = std::move(metadata);
    const bool nonPrinting = includeNonPrintingLayers;

    // A drawing of graphics over bounds; the background when asked for.
    auto add = [&](ZDModel& canvas, std::string name, std::string title, const draw::Rect& bounds,
                   const std::vector<std::shared_ptr<Graphic>>& frontFirst, const std::shared_ptr<Graphic>& clip) {
        // A drawing without a usable area is left out silently; if none remains, make() answers
        // null.
        if (!hasArea(bounds)) return;
        auto d = std::make_unique<Drawing>();
        d->name = std::move(name);
        d->title = std::move(title);
        d->bounds = bounds;
        // Shared-layer graphics are laid out for this canvas while they are taken.
        ZDSharedLayerTemporaryDisplay display(canvas);
        // Must be taken while display is in scope, because shared-layer graphics are only laid out
        // for this canvas until it is destroyed.
        d->graphics = ZDRenderSnapshot::snapshotOfGraphics(drawingOrder(frontFirst, nonPrinting));
        if (includeBackgrounds) {
            d->backgroundColor = canvas.backgroundColor();
            if (canvas.canvasBackgroundGraphic())
                d->background = ZDRenderSnapshot::snapshotOfGraphics({canvas.canvasBackgroundGraphic()});
        }
        if (clip) d->clip = clip->solidPath();
        exporter->drawings_.push_back(std::move(d));
    };

    if (const auto* whole = std::get_if<WholeCanvases>(&scope)) {
        for (const auto& canvas : whole->canvases) {
            if (!canvas) continue;
            add(*canvas, fileSafe(canvas->sheetTitle()), canvas->sheetTitle(), canvas->finiteCanvasRect(),
                ZDGraphicsForDisplay(*canvas, nonPrinting), nullptr);
        }
    } else if (const auto* boards = std::get_if<ArtboardsOfCanvases>(&scope)) {
        for (const auto& canvas : boards->canvases) {
            if (!canvas) continue;
            // Asked for once per canvas and then filtered for each of its artboards.
            const auto shown = ZDGraphicsForDisplay(*canvas, nonPrinting);
            for (const ExportArtboard& a : exportArtboardsOfCanvas(*canvas)) {
                const draw::Rect frame = a.board->frame();
                std::vector<std::shared_ptr<Graphic>> inside;
                // Graphics that only partly overlap the frame are kept too, as the clip cuts them
                // at drawing time. The artboard itself is left out of its own drawing.
                for (const auto& g : shown)
                    if (g != a.board && draw::intersectsRect(g->drawingBounds(), frame)) inside.push_back(g);
                const std::string name = exportArtboardName(*canvas, a);
                add(*canvas, name, name, frame, inside, a.board);
            }
        }
    } else if (const auto* some = std::get_if<GraphicsOfCanvas>(&scope)) {
        if (some->canvas && !some->graphics.empty()) {
            std::optional<draw::Rect> bounds;
            for (const auto& g : some->graphics)
                if (g) bounds = bounds ? draw::unionRect(*bounds, g->drawingBounds()) : g->drawingBounds();
            // A negative, NaN or infinite margin counts as zero.
            const double m = std::isfinite(some->margin) && some->margin > 0 ? some->margin : 0;
            if (bounds) {
                // Whole points, so that the drawing does not cut a stroke's edge pixel.
                draw::Rect r = *bounds;
                // With a left edge at 10.3, a width of 20 and a margin of 2, x0 is floor(8.3) = 8
                // and x1 is ceil(32.3) = 33, giving a drawing 25 wide.
                const double x0 = std::floor(r.origin.x - m), y0 = std::floor(r.origin.y - m);
                const double x1 = std::ceil(r.origin.x + r.size.width + m);
                const double y1 = std::ceil(r.origin.y + r.size.height + m);
                add(*some->canvas, fileSafe(some->canvas->sheetTitle()), some->canvas->sheetTitle(),
                    {x0, y0, x1 - x0, y1 - y0}, some->graphics, nullptr);
            }
        }
    }
    if (exporter->drawings_.empty()) return nullptr;
    return exporter;
}

std::size_t SVGExporter::drawingCount() const { return drawings_.size(); }

std::vector<std::string> SVGExporter::fileNames() const {
    std::vector<std::string> names;
    for (const auto& d : drawings_) {
        std::string base = d->name.empty() ? "Untitled" : d->name;
        std::string name = base + ".svg";
        // Equal names: the later ones get a number.
        for (int n = 2; [&] {
                 for (const auto& taken : names)
                     if (taken == name) return true;
                 return false;
             }();
             ++n)
            name = base + " " + std::to_string(n) + ".svg";
        names.push_back(name);
    }
    return names;
}

fnd::Result<SVGFileWrapper> SVGExporter::exportFileWrapper() const {
    const std::vector<std::string> names = fileNames();
    std::vector<SVGFileWrapper> files;
    for (std::size_t i = 0; i < drawings_.size(); ++i) {
        const Drawing& d = *drawings_[i];
        auto target = draw::SVGTarget::create(draw::OutputDestination::memory(), d.bounds.size, true);
        if (!target) return target.error();
        draw::Context& context = (*target)->context();
        context.saveGState();
        // Snapshots draw in canvas coordinates; this moves the top left of the bounds to 0,0,
        // where the target's area begins.
        context.translate(-d.bounds.origin.x, -d.bounds.origin.y);
        ZDDrawingViewProperties properties;
        properties.isScreen = false;
        properties.isPrinting = true;
        if (d.backgroundColor) context.fillRect(d.bounds, *d.backgroundColor);
        if (d.background) d.background->draw(context, properties, d.bounds);
        // Set only after the background was drawn, so that the background fills the whole bounds.
        // restoreGState() below ends both the clip and the shift.
        if (d.clip) context.clip(*d.clip);
        if (d.graphics) d.graphics->draw(context, properties, d.bounds);
        context.restoreGState();
        // The data is read only after finish() has succeeded. One drawing that fails ends the
        // whole export with its error.
        if (fnd::Status s = (*target)->finish(); !s) return s.error();
        fnd::Bytes data = (*target)->data();
        if (includeMetadata_) {
            // Just inside the root element: <svg ...> then the title and metadata.
            std::string text(data.begin(), data.end());
            // Searching for the root first skips the XML declaration, whose own ">" would
            // otherwise be taken as the end of the root tag.
            const std::size_t root = text.find("<svg");
            const std::size_t open = root == std::string::npos ? root : text.find('>', root);
            if (open == std::string::npos) return fnd::Error("DravelErrorDomain", 1, "The SVG drawing has no root element.");
            std::string inserted(1, '\n');
            inserted += metadataElements(d.title, metadata_);
            text.insert(open + 1, inserted);
            data.assign(text.begin(), text.end());
        }
        SVGFileWrapper file;
        file.preferredFilename = names[i];
        file.contents = std::move(data);
        files.push_back(std::move(file));
    }
    // A single drawing is returned as the file itself. The folder below gets no contents, which is
    // what makes isDirectory() true, and no preferred name.
    if (files.size() == 1) return std::move(files.front());
    SVGFileWrapper folder;
    folder.children = std::move(files);
    return folder;
}
