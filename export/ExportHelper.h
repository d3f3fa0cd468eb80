#pragma once
// ExportHelper: exports a document without the export sheet, with the
// document's export settings: the native format (through the document's own
// writer, with the native export options), PDF (one page per canvas for the
// entire document, else the current canvas), EPS, SVG, the bitmap formats
// the layered PSD (the current canvas), the HTML image map with its picture
// beside it (the current canvas) and the
// outliner package (a folder holding contents.xml: the current canvas's
// outline, or a topic per canvas for the entire document) and the Visio 2003
// XML drawing of every canvas.
// Every failure is reported and leaves no file.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "kit/PrintInfo.h"

class GraphDocument;
class ZDExportSettings;
class ZDModel;

class ExportHelper {
public:
    explicit ExportHelper(GraphDocument& document);
    ~ExportHelper();

    // Replaces the settings exported with (the document's by default).
    void setExportSettings(std::shared_ptr<ZDExportSettings> settings);
    // The paper and margins a Visio drawing records (the document's by default).
    void setPrintInfo(const kit::PrintInfo& info) { printInfo_ = info; }
    // The document windows a Visio drawing records, captured before the export.
    void setVisioWindows(std::vector<ZDVisioXMLExportFilter::WindowState> windows) { windows_ = std::move(windows); }
    // The canvas a one-canvas export draws (the document's current canvas by default).
    void setModel(ZDModel* model) { model_ = model; }

    // Writes the export of type to path; the error names what went wrong.
    fnd::Status headlessExportToURL(const std::string& path, const std::string& type);

private:
    fnd::Status writeOutlinePackage(const fnd::Bytes& contents, const std::string& path);
    fnd::Status writeImageMap(const std::shared_ptr<ZDModel>& canvas, const ZDExportSettings& settings,
                              const std::string& path);

    GraphDocument* document_;
    std::shared_ptr<ZDExportSettings> settings_;
    ZDModel* model_ = nullptr;
    std::optional<kit::PrintInfo> printInfo_;
    std::vector<ZDVisioXMLExportFilter::WindowState> windows_;
};
