#include "DravelShapes/ZDExportTypes.h"

#include "DravelShapes/ZDExportSettings.h"
#include "foundation/FileTypes.h"

namespace {

struct Row {
    int code;
    const char* type;
};

// In the order a type is matched: exact types before the ones they conform to.
const Row rows[] = {
    {ExportTypePNG, fnd::TypePNG},          {ExportTypeJPEG, fnd::TypeJPEG},
    {ExportTypeGIF, fnd::TypeGIF},          {ExportTypeBMP, fnd::TypeBMP},
    {ExportTypeTIFF, fnd::TypeTIFF},        {ExportTypePSD, "com.adobe.photoshop-image"},
    {ExportTypeTessary, fnd::TypeTessaryXMLTylinePackage}, {ExportTypeDravel, fnd::TypeDravel},
    {ExportTypePDF, fnd::TypePDF},          {ExportTypeEPS, fnd::TypeEPS},
    {ExportTypeHTML, fnd::TypeHTML},        {ExportTypeSVG, fnd::TypeSVG},
    {ExportTypeVisioXML, fnd::TypeVisioXML},
};

}  // namespace

std::string ExportTypeTypeIdentifier(int exportType) {
    for (const Row& row : rows)
        if (row.code == exportType) return row.type;
    return {};
}

int ExportTypeFromTypeIdentifier(const std::string& type) {
    for (const Row& row : rows)
        if (type == row.type) return row.code;
    for (const Row& row : rows)
        if (fnd::typeConformsTo(type, row.type)) return row.code;
    return -1;
}
