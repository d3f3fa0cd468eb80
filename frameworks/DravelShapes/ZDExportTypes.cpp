/*
 * Maps export type codes to type identifiers, file extensions, titles and image names through one
 * constant table. Lookups by code go through rowFor; the reverse lookup compares an identifier
 * with the table's own, first for equality and then for conformance. The order in which types are
 * offered is kept apart, in the list of exportTypes, so a new type needs an entry in both. A code
 * without a row gives an empty result, not an error.
 */
#include "DravelShapes/ZDExportTypes.h"

#include "DravelShapes/ZDExportSettings.h"
#include "foundation/FileTypes.h"

namespace {

struct Row {
    int code;
    const char* type;
    const char* extension;
    const char* title;
    const char* image;
};

// In the order a type is matched: exact types before the ones they conform to.
const Row rows[] = {
    {ExportTypePNG, fnd::TypePNG, "png", "PNG", "ExportPNG"},
    {ExportTypeJPEG, fnd::TypeJPEG, "jpg", "JPEG", "ExportJPEG"},
    {ExportTypeGIF, fnd::TypeGIF, "gif", "GIF", "ExportGIF"},
    {ExportTypeBMP, fnd::TypeBMP, "bmp", "BMP", "ExportBMP"},
    {ExportTypeTIFF, fnd::TypeTIFF, "tiff", "TIFF", "ExportTIFF"},
    {ExportTypePSD, "com.adobe.photoshop-image", "psd", "PSD", "ExportPSD"},
    {ExportTypeTessary, fnd::TypeTessaryXMLTylinePackage, "xmltyline", "Outline", "ExportOutline"},
    {ExportTypeDravel, fnd::TypeDravel, "dravel", "Dravel", "ExportDravel"},
    {ExportTypePDF, fnd::TypePDF, "pdf", "PDF", "ExportPDF"},
    {ExportTypeEPS, fnd::TypeEPS, "eps", "EPS", "ExportEPS"},
    {ExportTypeHTML, fnd::TypeHTML, "html", "HTML", "ExportHTML"},
    {ExportTypeSVG, fnd::TypeSVG, "svg", "SVG", "ExportSVG"},
    {ExportTypeVisioXML, fnd::TypeVisioXML, "vdx", "Visio", "ExportVisio"},
};

// The result points into the constant table, so it stays valid for the whole run and callers have
// only null to check for.
const Row* rowFor(int code) {
    for (const Row& row : rows)
        if (row.code == code) return &row;
    return nullptr;
}

}  // namespace

std::string ExportTypeTypeIdentifier(int exportType) {
    const Row* row = rowFor(exportType);
    // The std::string operand makes the whole conditional a std::string, so the table's C string
    // is copied into the result.
    return row ? row->type : std::string();
}

int ExportTypeFromTypeIdentifier(const std::string& type) {
    // The exact pass covers the whole table before conformance is tried. In a single combined
    // pass, an identifier could be taken by an earlier row it merely conforms to, although a later
    // row names it exactly.
    for (const Row& row : rows)
        if (type == row.type) return row.code;
    // The first row that the type conforms to wins, so a broad type moved above a narrower one
    // would hide it.
    for (const Row& row : rows)
        if (fnd::typeConformsTo(type, row.type)) return row.code;
    return -1;
}

int exportTypeForIdentifier(const std::string& identifier) {
    const int code = ExportTypeFromTypeIdentifier(identifier);
    // Relies on the export type codes being non-negative, since any negative result is taken as no
    // match.
    return code < 0 ? ExportTypePNG : code;
}

std::optional<std::string> exportTypePreferredFileExtension(int exportType) {
    const Row* row = rowFor(exportType);
    if (!row) return std::nullopt;
    return std::string(row->extension);
}

std::string exportTypeToolbarTitle(int exportType) {
    const Row* row = rowFor(exportType);
    return row ? row->title : std::string();
}

std::string exportTypeImageName(int exportType) {
    const Row* row = rowFor(exportType);
    return row ? row->image : std::string();
}

bool exportTypeDirectoryShouldHaveFileExtension(int exportType) {
    // A folder of pictures or pages is a plain folder; the outline and native
    // packages are themselves folders that keep their extension.
    return exportType == ExportTypeTessary || exportType == ExportTypeDravel;
}

std::vector<std::pair<std::string, std::optional<std::string>>> exportTypeFormatOptionTitles(int exportType) {
    // The outline and Visio cases give longer titles than the table does. Their extensions repeat
    // the table's, so a change there has to be made here too.
    switch (exportType) {
        case ExportTypeDravel:
            return {{"ZorvDravel Document", std::string("dravel")},
                    {"ZorvDravel Stencil", std::string("dvstencil")},
                    {"ZorvDravel Template", std::string("template")},
                    {"ZorvDravel Diagram Style", std::string("diagramstyle")}};
        case ExportTypeTessary: return {{"Tessary Outline", std::string("xmltyline")}};
        case ExportTypeVisioXML: return {{"Visio 2003 XML Drawing", std::string("vdx")}};
        default: {
            const Row* row = rowFor(exportType);
            if (!row) return {};
            return {{row->title, std::string(row->extension)}};
        }
    }
}

const std::vector<int>& exportTypes() {
    // Built on the first call and kept, so the returned reference stays valid. The order is
    // independent of the table's matching order: SVG comes before HTML here but after it there.
    static const std::vector<int> list = {
        ExportTypePNG, ExportTypeJPEG, ExportTypeGIF,  ExportTypeBMP,     ExportTypeTIFF,
        ExportTypePSD, ExportTypePDF,  ExportTypeEPS,  ExportTypeSVG,     ExportTypeHTML,
        ExportTypeTessary, ExportTypeVisioXML, ExportTypeDravel,
    };
    return list;
}
