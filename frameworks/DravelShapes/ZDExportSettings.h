#pragma once
// ZDExportSettings: the export choices a document keeps (one per document,
// stored in the native file). Every export option has a home here.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/ZDExportEnumerations.h"
#include "draw/Geometry.h"
#include "foundation/Value.h"

// Export types: 0 PNG, 1 JPEG, 2 GIF, 3 BMP, 4 TIFF, 5 PSD, 6 Tessary outline,
// 7 the native document format, 8 PDF, 9 EPS, 10 HTML with image map, 11 SVG,
// 12 Visio 2003 XML.
enum ExportType : int {
    ExportTypePNG = 0, ExportTypeJPEG = 1, ExportTypeGIF = 2, ExportTypeBMP = 3, ExportTypeTIFF = 4,
    ExportTypePSD = 5, ExportTypeTessary = 6, ExportTypeDravel = 7, ExportTypePDF = 8, ExportTypeEPS = 9,
    ExportTypeHTML = 10, ExportTypeSVG = 11, ExportTypeVisioXML = 12,
};

// What an export covers.
enum ZDExportAreaType : int {
    ZDExportAreaSelection = 0,
    ZDExportAreaAllObjects = 1,
    ZDExportAreaCanvasRange = 2,
    ZDExportAreaCurrentCanvas = 3,
    ZDExportAreaEntireDocument = 4,
};

// The layout codes of a native export (dravelDocumentFormat; the tags of the
// Export sheet's layout pop-up), each a preferred file type and compression.
enum ZDDocumentFormat : int {
    ZDDocumentFormatSingleFile = 0,            // legacy, uncompressed
    ZDDocumentFormatCompressedSingleFile = 1,  // legacy
    ZDDocumentFormatUncompressedPackage = 2,   // legacy
    ZDDocumentFormatZippedSingleFile = 3,
    ZDDocumentFormatPackage = 4,               // compressed
};
inline constexpr int ZDDravelDocumentFormatZippedSingleFile = ZDDocumentFormatZippedSingleFile;

// Save kinds as the document machinery numbers them (save, save as, save to, autosave).
enum ZDSaveOperationKind : int { ZDSaveOperation = 0, ZDSaveAsOperation = 1, ZDSaveToOperation = 2, ZDAutosaveOperation = 3 };

class Graphic;
class ZDModel;

class ZDExportSettings {
public:
    ZDExportSettings();
    static std::shared_ptr<ZDExportSettings> defaultExportSettings();
    std::shared_ptr<ZDExportSettings> copy() const;

    int exportAreaType() const { return areaType_; }
    void setExportAreaType(int t) { areaType_ = t; }
    int lastExportType() const { return lastExportType_; }
    void setLastExportType(int t) { lastExportType_ = t; }

    // Pixels per point per export type (0 or less: unset).
    double pixelsPerPointForFileType(int exportType) const;
    void setPixelsPerPoint(double ppp, int exportType);

    // Flat list of (scale, file-name suffix) pairs; a list of odd length or
    // with fewer than two entries counts as the single pair (1.0, "").
    const fnd::Array& exportSizes() const { return exportSizes_; }
    void setExportSizes(fnd::Array sizes) { exportSizes_ = std::move(sizes); }
    std::vector<std::pair<double, std::string>> exportSizePairs() const;

    const draw::Rect& exportRegion() const { return exportRegion_; }
    void setExportRegion(const draw::Rect& r) { exportRegion_ = r; }
    // The canvas region an export of these graphics shows (points): the
    // region set above when it has a size; else, for a selection or all
    // objects, the graphics' whole-point drawing bounds (the canvas when
    // there are none), for a canvas or the document the finite canvas;
    // grown by the border amount when border space is on.
    draw::Rect exportRegionForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                       const ZDModel& model) const;

    bool borderSpace() const { return borderSpace_; }
    void setBorderSpace(bool on) { borderSpace_ = on; }
    double borderAmount() const { return borderAmount_; }
    void setBorderAmount(double a) { borderAmount_ = a; }
    bool drawTIFFBackground() const { return drawTIFFBackground_; }
    void setDrawTIFFBackground(bool on) { drawTIFFBackground_ = on; }
    bool exportNonPrintingLayers() const { return exportNonPrintingLayers_; }
    void setExportNonPrintingLayers(bool on) { exportNonPrintingLayers_ = on; }
    bool exportNotes() const { return exportNotes_; }
    void setExportNotes(bool on) { exportNotes_ = on; }
    bool multiPageExport() const { return multiPageExport_; }
    void setMultiPageExport(bool on) { multiPageExport_ = on; }
    bool svgExportMetadata() const { return svgExportMetadata_; }
    void setSvgExportMetadata(bool on) { svgExportMetadata_ = on; }

    // Options of an export in the native format.
    bool exportDravelCompress() const { return dravelCompress_; }
    void setExportDravelCompress(bool on) { dravelCompress_ = on; }
    bool exportDravelReadOnly() const { return dravelReadOnly_; }
    void setExportDravelReadOnly(bool on) { dravelReadOnly_ = on; }
    bool exportDravelCopyLinkedImages() const { return dravelCopyLinkedImages_; }
    void setExportDravelCopyLinkedImages(bool on) { dravelCopyLinkedImages_ = on; }
    int dravelDocumentFormat() const { return documentFormat_; }
    void setDravelDocumentFormat(int f) { documentFormat_ = f; }
    // The kind of native file (stored as its extension).
    DravelFileExtension fileFormat() const { return fileFormat_; }
    void setFileFormat(DravelFileExtension f) { fileFormat_ = f; }

    // The picture of an HTML image map (stored 0 JPEG, 1 PNG, 2 TIFF).
    HTMLImageMapImageType HTMLImageType() const { return htmlImageType_; }
    void setHTMLImageType(HTMLImageMapImageType t) { htmlImageType_ = t; }
    std::string HTMLImageTypeUTType() const;
    void setHTMLImageUTType(const std::string& type);
    ResolutionUnits resolutionUnits() const { return resolutionUnits_; }
    void setResolutionUnits(ResolutionUnits u) { resolutionUnits_ = u; }

    // Artboards are remembered per save kind.
    bool useArtboardsForSaveOperation(int saveOperation) const;
    void setUseArtboards(bool on, int saveOperation = ZDSaveToOperation);

    // Transient (not stored): the name the next export sheet proposes in
    // place of the document's (Save a Copy handing a typed name to Export),
    // and the folder its save panel opens in; the sheet takes them once.
    const std::string& proposedExportName() const { return proposedExportName_; }
    void setProposedExportName(std::string name) { proposedExportName_ = std::move(name); }
    const std::string& proposedExportFolder() const { return proposedExportFolder_; }
    void setProposedExportFolder(std::string folder) { proposedExportFolder_ = std::move(folder); }

    // Transient (not stored): set by scripting around an export.
    bool ignoreDocumentSettings() const { return ignoreDocumentSettings_; }
    void setIgnoreDocumentSettings(bool on) { ignoreDocumentSettings_ = on; }
    bool forceMainThread() const { return forceMainThread_; }
    void setForceMainThread(bool on) { forceMainThread_ = on; }

    fnd::Value propertyListRepresentation() const;
    // Unknown or damaged entries keep their defaults.
    static std::shared_ptr<ZDExportSettings> fromPropertyList(const fnd::Value& plist);

private:
    int areaType_ = ZDExportAreaCurrentCanvas;
    int lastExportType_ = ExportTypePNG;
    std::map<int, double> pixelsPerPoint_;
    fnd::Array exportSizes_;
    draw::Rect exportRegion_;
    bool borderSpace_ = false;
    double borderAmount_ = 0;
    bool drawTIFFBackground_ = true;
    bool exportNonPrintingLayers_ = false;
    bool exportNotes_ = false;
    bool multiPageExport_ = false;
    bool svgExportMetadata_ = true;
    bool dravelCompress_ = false;
    bool dravelReadOnly_ = false;
    bool dravelCopyLinkedImages_ = false;
    int documentFormat_ = ZDDravelDocumentFormatZippedSingleFile;
    DravelFileExtension fileFormat_ = DravelFileExtension::Dravel;
    HTMLImageMapImageType htmlImageType_ = HTMLImageMapImageType::PNG;
    ResolutionUnits resolutionUnits_ = ResolutionUnits::PixelsPerInch;
    std::map<int, bool> useArtboards_;
    std::string proposedExportName_;
    std::string proposedExportFolder_;
    bool ignoreDocumentSettings_ = false;
    bool forceMainThread_ = false;
};
