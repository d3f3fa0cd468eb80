#pragma once
// SVGImporter: SVG drawings as graphics of a canvas. It reads the static
// part of SVG 1.1: rect, circle, ellipse, line, polyline, polygon and path
// (all commands; arcs as Bézier curves), groups and use, transforms, text,
// fills and strokes from attributes and style attributes (colours, opacity,
// stroke width), and linear and radial gradients as the model's blends
// (their first and last stops). What it cannot map (images, filters, masks,
// patterns, clipping, unknown elements) is left out and reported.
//
// parseSVGData parses on a worker thread (a parse touches no model object)
// and builds the graphics on the main thread from the run loop, then calls
// the completion there; importData does both at once on the calling thread.
// Bad input (not XML, not SVG, too deep, too large) makes no graphics and
// says why in problems().

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Graphic;
class ZDModel;

class SVGImporter : public std::enable_shared_from_this<SVGImporter> {
public:
    // model: the canvas the graphics are made for (non-owning; may be null).
    // With forwardViewBox the canvas takes the drawing's size.
    explicit SVGImporter(ZDModel* model = nullptr, bool shouldForwardViewboxOntoImportingModel = false);
    ~SVGImporter();

    // Parses and builds now. False when nothing could be read.
    bool importData(const std::string& data);
    // Parses on a worker and builds on the main run loop, then calls completion there.
    void parseSVGData(std::string data, std::function<void()> completion);

    // The graphics made, in document order (back to front), on no canvas.
    const std::vector<std::shared_ptr<Graphic>>& importedGraphics() const { return graphics_; }
    const std::vector<std::string>& problems() const { return problems_; }

    // Inputs larger than this are refused (bytes).
    static constexpr std::size_t MaximumDataSize = 32u << 20;

    struct Parsed;

private:
    void build(const Parsed& parsed);

    ZDModel* model_;
    bool forwardViewBox_;
    std::vector<std::shared_ptr<Graphic>> graphics_;
    std::vector<std::string> problems_;
};
