// Export type codes and the type identifiers of their files, both ways.

#include <gtest/gtest.h>

#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "foundation/FileTypes.h"

TEST(ExportTypes, CodesAndTypeIdentifiersMapBothWays) {
    struct Case {
        int code;
        std::string type;
    } cases[] = {
        {ExportTypePNG, fnd::TypePNG}, {ExportTypeJPEG, fnd::TypeJPEG}, {ExportTypeGIF, fnd::TypeGIF},
        {ExportTypeBMP, fnd::TypeBMP}, {ExportTypeTIFF, fnd::TypeTIFF}, {ExportTypePDF, fnd::TypePDF},
        {ExportTypeEPS, fnd::TypeEPS}, {ExportTypeHTML, fnd::TypeHTML}, {ExportTypeSVG, fnd::TypeSVG},
        {ExportTypeVisioXML, fnd::TypeVisioXML}, {ExportTypeDravel, fnd::TypeDravel},
    };
    // Both directions are checked for each pair, so a code added to one lookup but not to the
    // other fails here, and the streamed code or type names the pair.
    for (const Case& c : cases) {
        EXPECT_EQ(ExportTypeTypeIdentifier(c.code), c.type) << c.code;
        EXPECT_EQ(ExportTypeFromTypeIdentifier(c.type), c.code) << c.type;
    }
    // A code with no type, here -1 or 13, gives an empty string.
    EXPECT_EQ(ExportTypeTypeIdentifier(-1), "");
    EXPECT_EQ(ExportTypeTypeIdentifier(13), "");
    // An unknown or empty identifier gives -1, so -1 cannot serve as a real code.
    EXPECT_EQ(ExportTypeFromTypeIdentifier("org.example.nothing"), -1);
    EXPECT_EQ(ExportTypeFromTypeIdentifier(""), -1);
}
