#pragma once
// SVGExporter: canvases or graphics as SVG drawings. Its scope is whole
// canvases, the artboards of canvases, or some graphics of one canvas with
// a margin around them; three flags say whether canvas backgrounds,
// non-printing layers and the document's metadata go in.
//
// make() runs on the main thread: it takes render snapshots of what each
// drawing shows, so exportFileWrapper() may run on any thread while the
// document changes or goes away. One drawing is one SVG file; several
// (canvases, artboards) are a folder of them, one file per drawing named
// after its canvas or artboard.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/Value.h"
#include "foundation/Result.h"

class Graphic;
class ZDModel;

// What an export yields: a file with its contents, or a folder of them.
struct SVGFileWrapper {
    std::string preferredFilename;
    std::optional<fnd::Bytes> contents;  // none: a folder
    std::vector<SVGFileWrapper> children;
    bool isDirectory() const { return !contents; }
};

class SVGExporter {
public:
    // Each canvas whole (its finite canvas area).
    struct WholeCanvases {
        std::vector<std::shared_ptr<ZDModel>> canvases;
    };
    // Each visible artboard of the canvases, clipped to its frame.
    struct ArtboardsOfCanvases {
        std::vector<std::shared_ptr<ZDModel>> canvases;
    };
    // These graphics of one canvas, their bounds grown by margin (points).
    struct GraphicsOfCanvas {
        std::shared_ptr<ZDModel> canvas;
        std::vector<std::shared_ptr<Graphic>> graphics;
        double margin = 0;
    };
    using ExportScope = std::variant<WholeCanvases, ArtboardsOfCanvases, GraphicsOfCanvas>;

    // The document's description written with the metadata.
    struct Metadata {
        std::string title;
        std::string creator;
        std::string date;  // ISO 8601
    };

    // Main thread. None when the scope holds nothing to draw: no canvas, no
    // graphics, no artboards, or a drawing without an area.
    static std::unique_ptr<SVGExporter> make(const ExportScope& scope, bool includeBackgrounds,
                                             bool includeNonPrintingLayers, bool includeMetadata,
                                             std::optional<Metadata> metadata = std::nullopt);
    ~SVGExporter();
    SVGExporter(const SVGExporter&) = delete;
    SVGExporter& operator=(const SVGExporter&) = delete;

    // The number of drawings and their file names (".svg" included).
    std::size_t drawingCount() const;
    std::vector<std::string> fileNames() const;

    // Any thread: one regular file, or a folder of one file per drawing.
    fnd::Result<SVGFileWrapper> exportFileWrapper() const;

private:
    struct Drawing;
    SVGExporter();
    std::vector<std::unique_ptr<Drawing>> drawings_;
    bool includeMetadata_ = true;
    std::optional<Metadata> metadata_;
};
