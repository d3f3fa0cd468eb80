// Headless export of every format the helper writes, each file opened by a
// real reader where one is installed, and failures that leave no file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "export/ExportHelper.h"
#include "foundation/FileTypes.h"
#include "kit/Application.h"
#include "ExportTestSupport.h"
#include "support/ExternalTools.h"

namespace fs = std::filesystem;

namespace {

using zdtest::haveProgram;
using zdtest::runCommand;

// gtest builds a new fixture for each test, so every test starts with its own document and an
// empty working folder. Helpers are locals of the test bodies and are gone before the document is
// closed.
class ExportHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        folder = exporttest::freshFolder("helper");
        document = exporttest::documentOfCanvases(3);
    }
    // Runs even when an ASSERT has ended the test body early, so a failed export does not leave
    // its folder for the next test.
    void TearDown() override {
        document->close();
        fs::remove_all(folder);
    }
    fs::path folder;
    std::shared_ptr<GraphDocument> document;
};

}  // namespace

TEST_F(ExportHelperTest, EveryFormatOpensInItsReader) {
    ExportHelper helper(*document);
    struct Case {
        const char* type;
        const char* name;
        const char* reader;   // the program that must read it
        std::string command;  // run on the file; its output must hold `expect`
        // An empty string means the reader must print nothing at all.
        std::string expect;
    } cases[] = {
        {fnd::TypePNG, "a.png", "identify", "identify -format '%m %w %h' ", "PNG 300 200"},
        {fnd::TypeJPEG, "a.jpg", "identify", "identify -format '%m %w %h' ", "JPEG 300 200"},
        {fnd::TypeTIFF, "a.tiff", "identify", "identify -format '%m %w %h' ", "TIFF 300 200"},
        {fnd::TypeGIF, "a.gif", "identify", "identify -format '%m %w %h' ", "GIF 300 200"},
        {fnd::TypeBMP, "a.bmp", "identify", "identify -format '%m %w %h' ", "300 200"},
        {fnd::TypePDF, "a.pdf", "pdfinfo", "pdfinfo ", "300 x 200 pts"},
        {fnd::TypeEPS, "a.eps", "gs", "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=bbox ", "%%BoundingBox:"},
        {fnd::TypeSVG, "a.svg", "xmllint", "xmllint --noout 2>&1 ", ""},
        {fnd::TypeVisioXML, "a.vdx", "vsd2raw", "vsd2raw ", "startPage"},
        // The merged picture, then one layer.
        {"com.adobe.photoshop-image", "a.psd", "identify", "identify -format '%m %w %h;' ", "PSD 300 200;PSD 300 200;"},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / c.name;
        // The picture formats expect 300 by 200 pixels and the PDF 300 by 200 points from the same
        // canvas, so the default scale these cases rely on is one pixel per point.
        ASSERT_TRUE(helper.headlessExportToURL(path.string(), c.type).ok()) << c.type;
        ASSERT_TRUE(fs::exists(path)) << c.type;
        // The name with this suffix must not remain beside the result once the export has reported
        // success.
        EXPECT_FALSE(fs::exists(path.string() + ".exporting")) << c.type;
        // Skips only the reader's verdict; the checks above have already run, so a machine without
        // the tool still tests that the export succeeds and writes its file.
        if (!haveProgram(c.reader)) continue;
        const std::string out = runCommand(c.command + "'" + path.string() + "' 2>&1");
        // Searching for an empty string succeeds in any output, so silence has to be tested by
        // equality or the SVG case could never fail.
        if (c.expect.empty()) { EXPECT_EQ(out, "") << c.type; }
        else EXPECT_NE(out.find(c.expect), std::string::npos) << c.type << ": " << out;
    }
}

TEST_F(ExportHelperTest, TheImageMapIsWrittenWithItsPictureBesideIt) {
    auto& canvas = document->portfolio()->models()[0];
    canvas->graphics().front()->setLink(Link::linkWithURLString("https://example.org"), nullptr);
    document->exportSettings()->setHTMLImageType(HTMLImageMapImageType::PNG);
    ExportHelper helper(*document);
    const fs::path path = folder / "Map Page.html";
    ASSERT_TRUE(helper.headlessExportToURL(path.string(), fnd::TypeHTML).ok());
    ASSERT_TRUE(fs::exists(folder / "Map Page.png"));
    std::ifstream in(path);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The coordinates are left, top, right, bottom, so the linked graphic is 120 by 80 with its
    // corner at 20,20. The match is on exact text, including the order and quoting of the
    // attributes.
    EXPECT_NE(html.find("<area shape=rect coords=\"20,20,140,100\" href=\"https://example.org\">"), std::string::npos)
        << html;
    // The picture takes the page's base name. On disk it keeps the space, but in the page the
    // space must be escaped as %20 to form a valid URL.
    EXPECT_NE(html.find("src=\"Map%20Page.png\""), std::string::npos) << html;
    if (haveProgram("xmllint")) {
        EXPECT_EQ(runCommand("xmllint --html --noout '" + path.string() + "' 2>&1"), "");
    }
    if (haveProgram("identify")) {
        EXPECT_EQ(runCommand("identify -format '%w %h' '" + (folder / "Map Page.png").string() + "'"), "300 200");
    }
}

TEST_F(ExportHelperTest, TheOutlineIsAPackageHoldingContentsXML) {
    document->exportSettings()->setExportAreaType(ZDExportAreaEntireDocument);
    int i = 0;
    // The increment comes before the title is built, so the canvases are named Canvas 1 to Canvas
    // 3.
    for (auto& m : document->portfolio()->models()) m->setSheetTitle("Canvas " + std::to_string(++i), nullptr);
    ExportHelper helper(*document);
    const fs::path path = folder / "Plan.xmltyline";
    ASSERT_TRUE(helper.headlessExportToURL(path.string(), fnd::TypeTessaryXMLTylinePackage).ok());
    ASSERT_TRUE(fs::is_directory(path));
    // Counts the package's direct entries; the default-constructed iterator is the end of the
    // listing. Anything written beside contents.xml would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(path), fs::directory_iterator()), 1);
    const fs::path contents = path / "contents.xml";
    ASSERT_TRUE(fs::exists(contents));
    EXPECT_FALSE(fs::exists(path.string() + ".exporting"));
    if (haveProgram("xmllint")) {
        // local-name() matches elements whatever their namespace, which a plain name in the path
        // would not. The count is of the root's direct children, one per canvas, and xmllint ends
        // the number with a newline.
        EXPECT_EQ(runCommand("xmllint --xpath 'count(/*/*[local-name()=\"root\"]/*)' '" + contents.string() + "'"), "3\n");
        // The predicate needs an element whose whole text is the title. With no match, string()
        // gives an empty result and the search fails.
        EXPECT_NE(runCommand("xmllint --xpath 'string(//*[local-name()=\"lit\"][. = \"Canvas 2\"])' '" + contents.string() + "'")
                      .find("Canvas 2"),
                  std::string::npos);
    }
}

TEST_F(ExportHelperTest, TheEntireDocumentIsOnePDFPagePerCanvas) {
    document->exportSettings()->setExportAreaType(ZDExportAreaEntireDocument);
    ExportHelper helper(*document);
    const fs::path path = folder / "all.pdf";
    ASSERT_TRUE(helper.headlessExportToURL(path.string(), fnd::TypePDF).ok());
    if (haveProgram("qpdf")) {
        EXPECT_NE(runCommand("qpdf --check '" + path.string() + "' 2>&1").find("No syntax or stream encoding errors"),
                  std::string::npos);
    }
    if (haveProgram("pdfinfo")) {
        // The run of spaces is pdfinfo's column padding and has to stay exactly as it prints it.
        EXPECT_NE(runCommand("pdfinfo '" + path.string() + "'").find("Pages:           3"), std::string::npos);
    }
}

TEST_F(ExportHelperTest, AFailedExportReportsItAndLeavesNoFile) {
    ExportHelper helper(*document);
    const fs::path missing = folder / "no such folder" / "a.png";
    auto status = helper.headlessExportToURL(missing.string(), fnd::TypePNG);
    EXPECT_FALSE(status.ok());
    // The export must fail without creating the parent folder to make room for its file.
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    // A canvas with nothing to draw.
    document->portfolio()->models()[0]->setCanvasSize({0, 0}, nullptr);
    const fs::path empty = folder / "empty.png";
    helper.setModel(document->portfolio()->models()[0].get());
    auto drawn = helper.headlessExportToURL(empty.string(), fnd::TypePNG);
    // Either outcome is accepted for a zero-sized canvas; what is fixed is that a reported failure
    // leaves nothing at the path.
    if (!drawn.ok()) {
        EXPECT_FALSE(fs::exists(empty));
    }
    EXPECT_FALSE(helper.headlessExportToURL((folder / "a.xyz").string(), "org.example.nothing").ok());
    // The folder may hold empty.png from the step above, so it need not be empty as long as a.xyz
    // is absent.
    EXPECT_TRUE(fs::is_empty(folder) || !fs::exists(folder / "a.xyz"));
}

namespace {
// A document that keeps its own page set-up, as the application's do.
class A4Document : public GraphDocument {
public:
    kit::PrintInfo exportPrintInfo() const override {
        kit::PrintInfo info;
        // Millimetres to points: 210 / 25.4 * 72 is about 595.3 and 297 gives about 841.9. The
        // size is given upright and the turn is recorded separately as the orientation.
        info.setPaperSize({210 / 25.4 * 72, 297 / 25.4 * 72});
        info.setOrientation(kit::PrintOrientation::Landscape);
        return info;
    }
};
}  // namespace

// The Visio drawing records the document's paper unless the caller names one.
TEST_F(ExportHelperTest, VisioDrawingsRecordTheDocumentsPaper) {
    auto a4 = std::make_shared<A4Document>();
    struct Case {
        GraphDocument* document;
        bool givenLetter;
        const char* paper;
        const char* landscape;
    } cases[] = {
        // US Letter is written as paper 18, as Visio's own files have it.
        {document.get(), false, "<PaperSize>18</PaperSize>", "<PrintLandscape>0</PrintLandscape>"},
        {a4.get(), false, "<PaperSize>9</PaperSize>", "<PrintLandscape>1</PrintLandscape>"},
        {a4.get(), true, "<PaperSize>18</PaperSize>", "<PrintLandscape>0</PrintLandscape>"},
    };
    for (const Case& c : cases) {
        ExportHelper helper(*c.document);
        // A default PrintInfo stands for upright Letter here, and it must override both the A4
        // size and the landscape setting of the document.
        if (c.givenLetter) helper.setPrintInfo(kit::PrintInfo());
        // Each pass writes to the same path, so a later export has to replace the earlier file: a
        // stale one would still say 18 where the second case expects 9.
        const fs::path path = folder / "paper.vdx";
        ASSERT_TRUE(helper.headlessExportToURL(path.string(), fnd::TypeVisioXML).ok());
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.paper), std::string::npos) << c.paper << "\n" << text.substr(0, 600);
        EXPECT_NE(text.find(c.landscape), std::string::npos) << c.landscape;
    }
    // TearDown closes only the fixture's own document.
    a4->close();
}

// A picture refused as too large gives the largest whole resolution per unit
// at which it can be made: that one fits, one unit more does not.
TEST(ExportPictureLimits, TheLargestResolutionThatFitsIsWholeAndFits) {
    struct Case {
        double width, height;  // points
        int type;
        double pointsPerUnit;  // 72: per inch; 72 / 2.54: per centimetre
        double pixelsPerPoint;
    } cases[] = {{612, 792, ExportTypePNG, 72, 10000.0 / 72}, {400, 300, ExportTypeTIFF, 72, 10000.0 / 72},
                 {612, 792, ExportTypePNG, 72 / 2.54, 3000 * 2.54 / 72},  {300, 2000, ExportTypeJPEG, 72, 5000.0 / 72},
                 {40000, 10, ExportTypeBMP, 72, 72.0 / 72}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " type " + std::to_string(c.type));
        const auto at = [&](double ppp) {
            return std::make_pair(static_cast<int>(std::floor(c.width * ppp)), static_cast<int>(std::floor(c.height * ppp)));
        };
        const auto fits = [&](double ppp) {
            const auto [w, h] = at(ppp);
            // The width limit holds for every type, so the JPEG clause matters for height: 300 x
            // 2000 at 5000 per inch is 20833 by 138888 pixels, which passes on width and fails on
            // height.
            return w <= 32768 && (c.type != ExportTypeJPEG || (w <= 65500 && h <= 65500));
        };
        // Each case must start out too large, or there would be no refusal to work back from.
        ASSERT_FALSE(fits(c.pixelsPerPoint));
        const fnd::Error error = errorForPictureOfSize(at(c.pixelsPerPoint), c.type);
        ASSERT_TRUE(isPictureTooLargeError(error)) << error.localizedDescription;
        // The pixel size reaches this call only through the error; the scale that was tried turns
        // it back into points.
        const std::optional<double> largest = largestResolutionThatFits(error, c.pixelsPerPoint, c.pointsPerUnit);
        ASSERT_TRUE(largest);
        // The answer is in pixels per point, so it is converted to pixels per inch or centimetre
        // before testing that it is whole.
        const double units = *largest * c.pointsPerUnit;
        EXPECT_NEAR(units, std::round(units), 1e-9) << "a whole number per unit";
        EXPECT_TRUE(fits(*largest)) << units;
        // The sides known only to the pixel, the answer may fall one unit short of the largest.
        double most = 1;
        while (fits((most + 1) / c.pointsPerUnit)) ++most;
        // For the Letter PNG, 3855 per inch gives 32767 pixels across and 3856 gives 32776, so the
        // loop stops at 3855 and an answer of 3854 or 3855 passes.
        EXPECT_GE(units, most - 1);
    }
    // Other failures have no size to bring into range.
    EXPECT_FALSE(isPictureTooLargeError(errorForFailedExportWithType(ExportTypePNG)));
    EXPECT_FALSE(largestResolutionThatFits(errorForFailedExportWithType(ExportTypePNG), 2.0, 72));
    // 50000 is beyond the width limit used above, yet for PDF the error does not count as a
    // picture that is too large.
    EXPECT_FALSE(isPictureTooLargeError(errorForPictureOfSize(std::make_pair(50000, 100), ExportTypePDF)));
}
