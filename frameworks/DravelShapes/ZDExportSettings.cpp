/*
 * Holds a document's export choices and converts them to and from a property list. Writing puts
 * out every stored option, with the per-type and per-save-kind maps as nested dictionaries;
 * reading starts from a default object and overwrites the fields whose entries are usable. Some
 * lookups interpret the raw fields for callers, so an absent resolution, artboard choice or size
 * list still gives a defined answer.
 */
#include "DravelShapes/ZDExportSettings.h"

#include <cstdlib>

#include "DravelShapes/Graphic.h"

ZDExportSettings::ZDExportSettings() = default;

std::shared_ptr<ZDExportSettings> ZDExportSettings::defaultExportSettings() { return std::make_shared<ZDExportSettings>(); }

// Copies every member, including the transient ones that the property list leaves out.
std::shared_ptr<ZDExportSettings> ZDExportSettings::copy() const { return std::make_shared<ZDExportSettings>(*this); }

double ZDExportSettings::pixelsPerPointForFileType(int exportType) const {
    auto it = pixelsPerPoint_.find(exportType);
    // Zero can stand for "unset" because the map only ever receives positive values, here and when
    // read from a file.
    return it == pixelsPerPoint_.end() ? 0 : it->second;
}

void ZDExportSettings::setPixelsPerPoint(double ppp, int exportType) {
    // Zero or a negative value removes the entry, so the type goes back to unset rather than
    // storing a useless scale.
    if (ppp > 0)
        pixelsPerPoint_[exportType] = ppp;
    else
        pixelsPerPoint_.erase(exportType);
}

std::vector<std::pair<double, std::string>> ZDExportSettings::exportSizePairs() const {
    // Three entries such as 2, "@2x", 3 have an odd length, so the whole list is dropped in favour
    // of one unscaled export without a suffix.
    if (exportSizes_.size() < 2 || exportSizes_.size() % 2 != 0) return {{1.0, ""}};
    std::vector<std::pair<double, std::string>> out;
    // Steps by two: for 2, "@2x", 3, "@3x" the index takes 0 and 2, giving (2, "@2x") and (3,
    // "@3x").
    for (std::size_t i = 0; i + 1 < exportSizes_.size(); i += 2)
        out.emplace_back(exportSizes_[i].realValue(1.0), exportSizes_[i + 1].stringValue());
    return out;
}

std::string ZDExportSettings::HTMLImageTypeUTType() const {
    switch (htmlImageType_) {
        case HTMLImageMapImageType::JPEG: return "public.jpeg";
        case HTMLImageMapImageType::TIFF: return "public.tiff";
        case HTMLImageMapImageType::PNG: break;
    }
    return "public.png";
}

// An unrecognised type string leaves the current picture type unchanged.
void ZDExportSettings::setHTMLImageUTType(const std::string& type) {
    if (type == "public.jpeg")
        htmlImageType_ = HTMLImageMapImageType::JPEG;
    else if (type == "public.tiff")
        htmlImageType_ = HTMLImageMapImageType::TIFF;
    else if (type == "public.png")
        htmlImageType_ = HTMLImageMapImageType::PNG;
}

bool ZDExportSettings::useArtboardsForSaveOperation(int saveOperation) const {
    auto it = useArtboards_.find(saveOperation);
    // A save kind that was never set counts as off; find is used so that asking does not add an
    // entry.
    return it != useArtboards_.end() && it->second;
}

void ZDExportSettings::setUseArtboards(bool on, int saveOperation) { useArtboards_[saveOperation] = on; }

// The keys must stay in step with fromPropertyList. The proposed name and the two scripting flags
// are left out, so they do not survive a save.
fnd::Value ZDExportSettings::propertyListRepresentation() const {
    fnd::Value d = fnd::Value(fnd::Dictionary{});
    d.set("ExportAreaType", areaType_);
    d.set("LastExportType", lastExportType_);
    fnd::Value ppp = fnd::Value(fnd::Dictionary{});
    // Dictionary keys are strings, so the type code is written in decimal, 8 for PDF becoming "8";
    // reading turns it back with atoi.
    for (auto [type, value] : pixelsPerPoint_) ppp.set(std::to_string(type), value);
    d.set("PixelsPerPoint", ppp);
    d.set("ExportSizes", fnd::Value(exportSizes_));
    d.set("ExportRegion", rectPropertyList(exportRegion_));
    d.set("BorderSpace", borderSpace_);
    d.set("BorderAmount", borderAmount_);
    d.set("DrawBackground", drawTIFFBackground_);
    d.set("ExportNonPrintingLayers", exportNonPrintingLayers_);
    d.set("ExportNotes", exportNotes_);
    d.set("MultiPageExport", multiPageExport_);
    d.set("SVGExportMetadata", svgExportMetadata_);
    d.set("DravelCompress", dravelCompress_);
    d.set("DravelReadOnly", dravelReadOnly_);
    d.set("DravelCopyLinkedImages", dravelCopyLinkedImages_);
    d.set("DravelDocumentFormat", documentFormat_);
    // Stored as the extension text, while the picture type and resolution units below are stored
    // as numbers.
    d.set("FileFormat", rawValue(fileFormat_));
    d.set("HTMLImageType", static_cast<int>(htmlImageType_));
    d.set("ResolutionUnits", static_cast<int>(resolutionUnits_));
    fnd::Value art = fnd::Value(fnd::Dictionary{});
    for (auto [kind, on] : useArtboards_) art.set(std::to_string(kind), on);
    d.set("UseArtboards", art);
    return d;
}

std::shared_ptr<ZDExportSettings> ZDExportSettings::fromPropertyList(const fnd::Value& p) {
    auto s = std::make_shared<ZDExportSettings>();
    // Anything but a dictionary yields plain defaults, so the result is never null.
    if (!p.isDictionary()) return s;
    // An entry that is not a number leaves the field at its default, which lets lists lacking some
    // keys load.
    auto readInt = [&](const char* key, int& out) {
        if (p[key].isNumber()) out = p[key].intValue();
    };
    auto readBool = [&](const char* key, bool& out) {
        if (p[key].isNumber()) out = p[key].boolValue();
    };
    readInt("ExportAreaType", s->areaType_);
    readInt("LastExportType", s->lastExportType_);
    // Entries of zero or less are skipped, matching setPixelsPerPoint, which never keeps them.
    for (const auto& [key, value] : p["PixelsPerPoint"].dictionaryValue())
        if (value.isNumber() && value.realValue() > 0) s->pixelsPerPoint_[std::atoi(key.c_str())] = value.realValue();
    // The length is not checked here; exportSizePairs copes with an odd or short list when the
    // sizes are used.
    if (p["ExportSizes"].isArray()) s->exportSizes_ = p["ExportSizes"].arrayValue();
    s->exportRegion_ = rectFromPropertyList(p["ExportRegion"]);
    readBool("BorderSpace", s->borderSpace_);
    if (p["BorderAmount"].isNumber()) s->borderAmount_ = p["BorderAmount"].realValue();
    readBool("DrawBackground", s->drawTIFFBackground_);
    readBool("ExportNonPrintingLayers", s->exportNonPrintingLayers_);
    readBool("ExportNotes", s->exportNotes_);
    readBool("MultiPageExport", s->multiPageExport_);
    readBool("SVGExportMetadata", s->svgExportMetadata_);
    readBool("DravelCompress", s->dravelCompress_);
    readBool("DravelReadOnly", s->dravelReadOnly_);
    readBool("DravelCopyLinkedImages", s->dravelCopyLinkedImages_);
    readInt("DravelDocumentFormat", s->documentFormat_);
    // Unknown stored values keep the defaults.
    if (p["FileFormat"].isString())
        s->fileFormat_ = dravelFileExtensionFromRawValue(p["FileFormat"].stringValue()).value_or(s->fileFormat_);
    // A number outside 0 to 2 converts to an empty optional, and value_or then puts back the
    // default already in the field.
    if (p["HTMLImageType"].isNumber())
        s->htmlImageType_ = htmlImageMapImageTypeFromRawValue(p["HTMLImageType"].intValue()).value_or(s->htmlImageType_);
    if (p["ResolutionUnits"].isNumber())
        s->resolutionUnits_ = resolutionUnitsFromRawValue(p["ResolutionUnits"].intValue()).value_or(s->resolutionUnits_);
    for (const auto& [key, value] : p["UseArtboards"].dictionaryValue())
        s->useArtboards_[std::atoi(key.c_str())] = value.boolValue();
    return s;
}
