// Export types, size rows and the file names an export makes.

#include <gtest/gtest.h>

#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "export/ExportFileWrapper.h"
#include "export/ExportSizes.h"
#include "foundation/FileTypes.h"
#include "draw/Image.h"
#include "export/ExportViewController.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ImageRegistry.h"

#include <cstdint>
#include <set>
#include <vector>

TEST(ExportSizes, ScaledRowsNameWholeMultiplesAbove100Percent) {
    // A suffix appears only for whole factors above 1, so 1.5 has none. The float 1.01f lies
    // slightly below 1.01, so a percentage that was cut off and not rounded could read 100.
    struct Case {
        float scale;
        const char* suffix;
        const char* description;
    } cases[] = {{1.0f, "", "100"}, {2.0f, "@2x", "200"}, {1.5f, "", "150"}, {4.0f, "@4x", "400"},
                 {0.5f, "", "50"},  {3.0f, "@3x", "300"}, {1.01f, "", "101"}};
    for (const Case& c : cases) {
        ScaledExport row{c.scale, std::nullopt};
        EXPECT_EQ(row.suffix(), c.suffix) << c.scale;
        EXPECT_EQ(row.scaleDescription(), std::optional<std::string>(c.description)) << c.scale;
        // A scaled row answers with an empty text and not with nullopt, so its width description
        // exists but is blank.
        EXPECT_EQ(row.widthDescription(), std::optional<std::string>(""));
    }
    // A suffix given outright wins over the "@2x" that the factor would produce.
    EXPECT_EQ((ScaledExport{2.0f, std::string("-big")}).suffix(), "-big");
}

TEST(ExportSizes, FitToSizeRowsTakeTheSmallerRatio) {
    // The second value is the size of the drawing, the third the size to fit. The ratios are 1024
    // / 512 = 2 and 768 / 512 = 1.5. The smaller one gives 768 x 768, which fits, while 2 would
    // make the picture 1024 high.
    FitToSizeExport row{std::nullopt, draw::Size{512, 512}, draw::Size{1024, 768}};
    EXPECT_EQ(row.suffix(), "@1024x768");
    EXPECT_EQ(row.widthDescription(), std::optional<std::string>("1024px"));
    EXPECT_EQ(row.heightDescription(), std::optional<std::string>("768px"));
    EXPECT_FALSE(row.scaleDescription());
    EXPECT_FLOAT_EQ(row.scaleValue(), 1.5f);
    // With either size missing there is no ratio to take, and the scale falls back to 1.
    EXPECT_FLOAT_EQ((FitToSizeExport{std::nullopt, std::nullopt, draw::Size{10, 10}}).scaleValue(), 1.0f);
    EXPECT_FLOAT_EQ((FitToSizeExport{std::nullopt, draw::Size{10, 10}, std::nullopt}).scaleValue(), 1.0f);
    EXPECT_EQ((FitToSizeExport{}).suffix(), "");
    EXPECT_EQ((FitToSizeExport{}).widthDescription(), std::optional<std::string>(""));
    // Wrapped in the general type, the row must give the same answer: 50 / 100 = 0.5 is smaller
    // than 80 / 100 = 0.8.
    ExportSize either = FitToSizeExport{std::nullopt, draw::Size{100, 100}, draw::Size{50, 80}};
    EXPECT_EQ(either.sizingType(), ExportSizingType::FitToSize);
    EXPECT_FLOAT_EQ(either.scale(), 0.5f);
}

TEST(ExportTypes, EveryOfferedTypeHasItsFileAndButton) {
    ASSERT_EQ(exportTypes().size(), 13u);
    for (int type : exportTypes()) {
        EXPECT_FALSE(ExportTypeTypeIdentifier(type).empty()) << type;
        // The way there and back works only if no two types share an identifier, since a shared
        // one could lead back to just one of them.
        EXPECT_EQ(exportTypeForIdentifier(ExportTypeTypeIdentifier(type)), type);
        EXPECT_TRUE(exportTypePreferredFileExtension(type)) << type;
        EXPECT_FALSE(exportTypeToolbarTitle(type).empty()) << type;
        EXPECT_FALSE(exportTypeImageName(type).empty()) << type;
        EXPECT_FALSE(exportTypeFormatOptionTitles(type).empty()) << type;
    }
    // An unknown identifier reads as PNG.
    EXPECT_EQ(exportTypeForIdentifier("org.example.nothing"), ExportTypePNG);
    EXPECT_EQ(exportTypePreferredFileExtension(ExportTypePDF), std::optional<std::string>("pdf"));
    EXPECT_GT(exportTypeFormatOptionTitles(ExportTypeDravel).size(), 1u);  // a pop-up of native kinds
    EXPECT_FALSE(exportTypeDirectoryShouldHaveFileExtension(ExportTypePNG));
}

TEST(ExportSettings, MalformedSizeListsCountAsOneAt100Percent) {
    ZDExportSettings settings;
    // The list holds a scale and a suffix for each row, so a whole number of pairs is needed.
    // Three entries do not keep their good first pair: the entire list is given up for the single
    // default row. Four entries give two rows.
    struct Case {
        fnd::Array sizes;
        std::size_t pairs;
    } cases[] = {{{}, 1}, {{fnd::Value(2.0)}, 1}, {{fnd::Value(2.0), fnd::Value("@2x"), fnd::Value(3.0)}, 1},
                 {{fnd::Value(1.0), fnd::Value(""), fnd::Value(2.0), fnd::Value("@2x")}, 2}};
    for (const Case& c : cases) {
        settings.setExportSizes(c.sizes);
        EXPECT_EQ(settings.exportSizePairs().size(), c.pairs);
    }
    settings.setExportSizes({});
    // The default pair is scale 1 with an empty suffix, which is 100 %.
    EXPECT_EQ(settings.exportSizePairs().front(), (std::pair<double, std::string>{1.0, ""}));
}

TEST(ExportSettings, TypedEnumerationsKeepTheirStoredValues) {
    // Stored under the values the native file has always held.
    struct Case {
        // Each row pairs an enumerator with the raw value expected in the property list. Changing
        // an enumerator's raw value would make files already saved read as something else, and
        // this table would then fail.
        ResolutionUnits units;
        int unitsRaw;
        DravelFileExtension kind;
        const char* kindRaw;
        HTMLImageMapImageType picture;
        int pictureRaw;
    } cases[] = {
        {ResolutionUnits::PixelsPerInch, 0, DravelFileExtension::Dravel, "dravel", HTMLImageMapImageType::JPEG, 0},
        {ResolutionUnits::PixelsPerCentimeter, 1, DravelFileExtension::Stencil, "dvstencil", HTMLImageMapImageType::PNG, 1},
        {ResolutionUnits::PixelsPerInch, 0, DravelFileExtension::Template, "template", HTMLImageMapImageType::TIFF, 2},
        {ResolutionUnits::PixelsPerCentimeter, 1, DravelFileExtension::DiagramStyle, "diagramstyle", HTMLImageMapImageType::PNG, 1},
    };
    for (const Case& c : cases) {
        ZDExportSettings s;
        s.setResolutionUnits(c.units);
        s.setFileFormat(c.kind);
        s.setHTMLImageType(c.picture);
        // Checked in both directions: first the raw values written, then the settings read back. A
        // mistake made the same way in writing and reading would pass the second check alone.
        const fnd::Value plist = s.propertyListRepresentation();
        EXPECT_EQ(plist["ResolutionUnits"].intValue(), c.unitsRaw);
        EXPECT_EQ(plist["FileFormat"].stringValue(), c.kindRaw);
        EXPECT_EQ(plist["HTMLImageType"].intValue(), c.pictureRaw);
        auto back = ZDExportSettings::fromPropertyList(plist);
        EXPECT_EQ(back->resolutionUnits(), c.units) << c.kindRaw;
        EXPECT_EQ(back->fileFormat(), c.kind) << c.kindRaw;
        EXPECT_EQ(back->HTMLImageType(), c.picture) << c.kindRaw;
    }
    // Values no version wrote keep the defaults.
    fnd::Value odd = fnd::Value(fnd::Dictionary{});
    // 7 and -1 match no enumerator used above, and "exe" is no native kind. Each must be ignored
    // on its own and not be cast to the enumeration.
    odd.set("ResolutionUnits", 7);
    odd.set("FileFormat", "exe");
    odd.set("HTMLImageType", -1);
    auto s = ZDExportSettings::fromPropertyList(odd);
    EXPECT_EQ(s->resolutionUnits(), ResolutionUnits::PixelsPerInch);
    EXPECT_EQ(s->fileFormat(), DravelFileExtension::Dravel);
    // The default picture is PNG, whose raw value is 1, so falling back to a plain zero would give
    // JPEG and fail here.
    EXPECT_EQ(s->HTMLImageType(), HTMLImageMapImageType::PNG);
}

TEST(ExportSettings, ImageMapPictureTypesAnswerTheirExportTypeAndExtension) {
    EXPECT_EQ(exportType(HTMLImageMapImageType::JPEG), ExportTypeJPEG);
    EXPECT_EQ(exportType(HTMLImageMapImageType::PNG), ExportTypePNG);
    EXPECT_EQ(exportType(HTMLImageMapImageType::TIFF), ExportTypeTIFF);
    EXPECT_EQ(preferredFileExtension(HTMLImageMapImageType::JPEG), std::optional<std::string>("jpg"));
    EXPECT_EQ(preferredFileExtension(HTMLImageMapImageType::TIFF), std::optional<std::string>("tiff"));
    EXPECT_DOUBLE_EQ(pointsPerUnit(ResolutionUnits::PixelsPerInch), 72.0);
    // An inch is 72 points and 2.54 centimetres, so a centimetre comes to about 28.35 points.
    EXPECT_DOUBLE_EQ(pointsPerUnit(ResolutionUnits::PixelsPerCentimeter), 72.0 / 2.54);
}

TEST(ExportFileNames, LongNamesAreCutAtACharacterAndKeepTheirExtension) {
    // The number in the variable's name counts the extension too. At 252 characters the name is
    // left as it is.
    const std::string n252(248, 'a');  // 248 + ".png" = 252 characters
    EXPECT_EQ(exportfiles::fileSystemSafeName(n252 + ".png"), n252 + ".png");
    // One character more, 253 in all, and the name is cut to 250: 246 letters and the four of
    // ".png". The cut is taken from the stem, so the extension stays whole.
    const std::string n253(249, 'a');
    const std::string cut = exportfiles::fileSystemSafeName(n253 + ".png");
    EXPECT_EQ(cut.size(), 250u);
    EXPECT_EQ(cut.substr(246), ".png");
    // Two-byte characters: 200 of them are 400 bytes; the cut stays within 255 bytes, whole characters.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
    const std::string w = exportfiles::fileSystemSafeName(wide + ".pdf");
    EXPECT_LE(w.size(), 255u);
    EXPECT_EQ(w.substr(w.size() - 4), ".pdf");
    // Every character before ".pdf" takes two bytes, so an odd count would mean that one was cut
    // in half.
    EXPECT_EQ((w.size() - 4) % 2, 0u);
    EXPECT_EQ(exportfiles::fileSystemSafeName("Plan.png"), "Plan.png");
}

namespace {

// Counts the pixels that are not fully transparent, whatever their colour. Each comparison adds 1
// or 0.
int paintedPixels(const draw::Image& img) {
    int n = 0;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x) n += img.colorAt(x, y).a > 0;
    return n;
}

}  // namespace

TEST(ExportTypes, EveryTypeButtonShowsAPictureOfItsOwn) {
    kit::Application::shared();
    // The pictures come from the source tree, so the build has to define ZD_SOURCE_DIR.
    kit::ImageRegistry::shared().addSearchDirectory(std::string(ZD_SOURCE_DIR) + "/resources/Images");
    std::set<std::vector<std::uint32_t>> pictures;
    for (int type : exportTypes()) {
        SCOPED_TRACE(exportTypeImageName(type));
        // 32 points at a scale of 2 make 64 pixels a side, 4096 in all. The bounds below therefore
        // ask for more than 400 painted pixels and at least one clear one.
        auto image = kit::ImageRegistry::shared().render(exportTypeImageName(type), {32, 32}, 2.0);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelWidth(), 64);
        const int painted = paintedPixels(*image);
        EXPECT_GT(painted, 400);                                          // a page, not a speck
        EXPECT_LT(painted, image->pixelWidth() * image->pixelHeight());  // a figure, not a block
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) {
                const auto c = image->colorAt(x, y);
                // Packs a pixel into one number, red in the top byte and alpha in the lowest:
                // opaque red becomes 0xFF0000FF. The casts come before the shifts because a byte
                // is otherwise widened to a signed int, which 255 shifted by 24 does not fit.
                pixels.push_back(std::uint32_t(c.r) << 24 | std::uint32_t(c.g) << 16 | std::uint32_t(c.b) << 8 | c.a);
            }
        // The set drops a picture equal to an earlier one, so a single repeated image leaves it
        // smaller than the list of types.
        pictures.insert(std::move(pixels));
    }
    EXPECT_EQ(pictures.size(), exportTypes().size());  // no two types look alike

    // The sheet's buttons carry them above their titles.
    ExportViewController sheet;
    // Builds the controls; the buttons are read right after it.
    sheet.view();
    ASSERT_EQ(sheet.typeButtons().size(), exportTypes().size());
    for (kit::Button* button : sheet.typeButtons()) {
        EXPECT_TRUE(button->image()) << button->title();
        EXPECT_EQ(button->imagePosition(), kit::ImagePosition::ImageAbove) << button->title();
    }
}
