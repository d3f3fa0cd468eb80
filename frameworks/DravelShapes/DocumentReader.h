#pragma once
// DocumentReader: reads a document file into a portfolio with no window and
// no document object, for the programs that only look at documents (the
// thumbnailer and the metadata reader): canvases, layers, graphic counts,
// the text of the graphics and the document's entries.

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/NativeFormatDocument.h"
#include "draw/Geometry.h"
#include "foundation/Result.h"

class ZDPortfolio;
class ZDModel;

class DocumentReader {
public:
    struct CanvasSummary {
        std::string title;
        std::vector<std::string> layerNames;  // combined order, shared layers included
        std::size_t graphicCount = 0;         // top-level graphics of the canvas's own layers
        std::size_t allGraphicCount = 0;      // with group members
        draw::Size size;                      // of the finite canvas
    };

    // Reads the file; an error names the file and the problem.
    static fnd::Result<std::shared_ptr<DocumentReader>> readDocumentAtPath(const std::string& path);

    const std::shared_ptr<ZDPortfolio>& portfolio() const { return portfolio_; }
    const NativeDocumentInfo& documentInfo() const { return info_; }
    const NativeReadInfo& readInfo() const { return readInfo_; }
    const fnd::Value& documentPropertyList() const { return plist_; }

    std::vector<CanvasSummary> canvases() const;
    std::size_t graphicCount() const;
    // The text of every graphic with text, canvas by canvas, front first (one entry per graphic).
    std::vector<std::string> textContent() const;
    // Every graphic's notes (non-empty ones).
    std::vector<std::string> notes() const;

private:
    std::shared_ptr<ZDPortfolio> portfolio_;
    NativeDocumentInfo info_;
    NativeReadInfo readInfo_;
    fnd::Value plist_;
};
