// The print set-up of a Visio file: the paper from the print properties
// (paper code and orientation) or the print set-up (paper code, width,
// height, landscape), the centring flags, and the document's print info that
// takes them without margins.

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDImportFilter.h"
#include "foundation/Bundle.h"
#include "foundation/ClassRegistry.h"
#include "foundation/FileTypes.h"
#include "VisioPrintInfo.h"
#include "VisioTestSupport.h"

using namespace visiotest;

namespace {

// Wraps a print element in a small document: one page with no shapes. The element sits directly
// under the root, ahead of the pages; an empty string gives a file with no print set-up at all.
std::string withPrint(const std::string& print) {
    return "<VisioDocument>" + print + "<Pages><Page ID='0' Name='P'><Shapes/></Page></Pages></VisioDocument>";
}

// One print element and what the import must make of it. Sizes are in points, 72 to the inch,
// after any turn to landscape, so a turned sheet is listed with its long side as the width.
struct PaperCase {
    const char* print;
    double width, height;
    bool centeredH, centeredV;
};

}  // namespace

TEST(VisioPrintInfo, PaperAndCentringFromEitherElement) {
    // Centring is on unless the file turns it off: rows that leave the flags out expect true for
    // both. The value 256 counts as off for CenterY and for PrintLandscape, as if just the low
    // byte were kept. Lengths come in inches, so a PaperWidth of 10 gives 720 points, while the
    // absent height stays at 792.
    const PaperCase cases[] = {
        // Print properties: the paper code's row, turned only by orientation 3.
        {"<PrintProps><PaperKind>9</PaperKind><PrintPageOrientation>1</PrintPageOrientation></PrintProps>",
         595.2756, 841.8897, true, true},
        {"<PrintProps><PaperKind>9</PaperKind><PrintPageOrientation>3</PrintPageOrientation></PrintProps>",
         841.8897, 595.2756, true, true},
        {"<PrintProps><PaperKind>9</PaperKind><PrintPageOrientation>2</PrintPageOrientation></PrintProps>",
         595.2756, 841.8897, true, true},
        // Codes without a size, and codes outside the table, give Letter.
        {"<PrintProps><PaperKind>2</PaperKind></PrintProps>", 612, 792, true, true},
        {"<PrintProps><PaperKind>27</PaperKind></PrintProps>", 612, 792, true, true},
        {"<PrintProps><PaperKind>-1</PaperKind></PrintProps>", 612, 792, true, true},
        {"<PrintProps><PaperKind>5</PaperKind><CenterX>0</CenterX><CenterY>256</CenterY></PrintProps>", 612, 1008,
         false, false},
        {"<PrintProps/>", 612, 792, true, true},
        // Print set-up: width and height replace the row's; too small ones take Letter's.
        {"<PrintSetup><PaperSize>2</PaperSize><PaperWidth>10</PaperWidth></PrintSetup>", 720, 792, true, true},
        {"<PrintSetup><PaperSize>8</PaperSize></PrintSetup>", 841.8897, 1190.5512, true, true},
        {"<PrintSetup><PaperSize>8</PaperSize><PrintLandscape>1</PrintLandscape></PrintSetup>", 1190.5512, 841.8897,
         true, true},
        {"<PrintSetup><PaperSize>8</PaperSize><PrintLandscape>256</PrintLandscape></PrintSetup>", 841.8897,
         1190.5512, true, true},
        {"<PrintSetup><PaperWidth>0</PaperWidth><PaperHeight>-3</PaperHeight><PrintCenteredH>0</PrintCenteredH>"
         "</PrintSetup>",
         612, 792, false, true},
        // Both elements: the last one read decides.
        {"<PrintSetup><PaperSize>26</PaperSize></PrintSetup><PrintProps><PaperKind>11</PaperKind></PrintProps>",
         419.5276, 595.2756, true, true},
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.print);
        auto o = importXML(withPrint(c.print));
        ASSERT_TRUE(o.portfolio);
        ASSERT_TRUE(o.printSettings);
        EXPECT_NEAR(o.printSettings->paperSize.width, c.width, 1e-3);
        EXPECT_NEAR(o.printSettings->paperSize.height, c.height, 1e-3);
        EXPECT_EQ(o.printSettings->centeredHorizontally, c.centeredH);
        EXPECT_EQ(o.printSettings->centeredVertically, c.centeredV);
        EXPECT_NEAR(o.paperSize.width, c.width, 1e-3);
    }
}

TEST(VisioPrintInfo, AFileWithoutPrintSetUpCarriesNone) {
    auto first = importXML(withPrint("<PrintSetup><PaperSize>8</PaperSize></PrintSetup>"));
    // Without settings here the second import would have nothing to inherit, and the check for
    // leaks would prove nothing.
    ASSERT_TRUE(first.printSettings);
    // Nothing of the previous import leaks into the next.
    auto second = importXML(withPrint(""));
    EXPECT_FALSE(second.printSettings);
    // Letter's width is the fallback; a leftover from the first file would show as 841.8897.
    EXPECT_DOUBLE_EQ(second.paperSize.width, 612);
}

TEST(VisioPrintInfo, ThePrintInfoTakesThePaperWithoutMargins) {
    // A row gives the paper as laid out, the orientation it implies and the same sheet upright.
    // Landscape goes with a width greater than the height, so the square sheet counts as portrait.
    struct Case {
        draw::Size paper;
        kit::PrintOrientation orientation;
        draw::Size portrait;
    } cases[] = {
        {{595.2756, 841.8897}, kit::PrintOrientation::Portrait, {595.2756, 841.8897}},
        {{841.8897, 595.2756}, kit::PrintOrientation::Landscape, {595.2756, 841.8897}},
        {{720, 720}, kit::PrintOrientation::Portrait, {720, 720}},
    };
    for (const Case& c : cases) {
        kit::PrintInfo info;
        // Starting from landscape makes a portrait result something the call had to write, and the
        // scale of 2 shows whether unrelated settings survive.
        info.setOrientation(kit::PrintOrientation::Landscape);
        info.setScale(2);
        // The two flags differ so that mixing up horizontal and vertical centring would fail the
        // test.
        applyVisioPrintSettings(info, {c.paper, false, true});
        EXPECT_EQ(info.orientation(), c.orientation);
        EXPECT_NEAR(info.portraitPaperSize().width, c.portrait.width, 1e-6);
        EXPECT_NEAR(info.portraitPaperSize().height, c.portrait.height, 1e-6);
        EXPECT_NEAR(info.paperSize().width, c.paper.width, 1e-6);
        EXPECT_NEAR(info.paperSize().height, c.paper.height, 1e-6);
        EXPECT_EQ(info.topMargin(), 0);
        EXPECT_EQ(info.leftMargin(), 0);
        EXPECT_EQ(info.bottomMargin(), 0);
        EXPECT_EQ(info.rightMargin(), 0);
        EXPECT_FALSE(info.isHorizontallyCentered());
        EXPECT_TRUE(info.isVerticallyCentered());
        // The rest of the settings stay.
        EXPECT_DOUBLE_EQ(info.scale(), 2);
    }
}

TEST(VisioPlugin, ItsFiltersKnowTheirBundle) {
    auto bundle = fnd::Bundle::bundleWithPath(ZD_VISIO_PLUGIN_BUNDLE);
    ASSERT_TRUE(bundle);
    // Loading comes first: the filters are then made from the shared registry by class name alone.
    ASSERT_TRUE(bundle->load());
    for (const char* name : {"ZDVisioXMLFilter", "ZDVisioBinaryFilter"}) {
        SCOPED_TRACE(name);
        auto filter = fnd::ClassRegistry::shared().make<ZDImportFilter>(name);
        ASSERT_TRUE(filter);
        auto own = filter->bundle();
        ASSERT_TRUE(own);
        EXPECT_EQ(own->bundleIdentifier(), "com.zorvworks.ZorvDravel.VisioImport");
        // The filters take no options of their own from a script.
        const fnd::Value settings(fnd::Dictionary{{"a", fnd::Value(1)}});
        // The first argument comes back unchanged and nothing of the second is merged in: a = 1
        // with b = 2 gives a = 1.
        EXPECT_EQ(filter->copySettings(settings, fnd::Value(fnd::Dictionary{{"b", fnd::Value(2)}})), settings);
    }
}

namespace {

// A document that keeps a print info, as the application's do.
class PrintingDocument final : public GraphDocument {
public:
    // Hands out the address of the document's own member, so the test can look at info after the
    // import; the pointer is good as long as the document lives.
    kit::PrintInfo* documentPrintInfo() override { return &info; }
    kit::PrintInfo info;
};

}  // namespace

TEST(VisioPlugin, ReadingIntoADocumentPutsTheMarginsBackInForce) {
    auto bundle = fnd::Bundle::bundleWithPath(ZD_VISIO_PLUGIN_BUNDLE);
    ASSERT_TRUE(bundle && bundle->load());
    const std::string path = testing::TempDir() + "print-into.vdx";
    struct Case {
        const char* name;
        std::string xml;
        bool entirePageAfter;
    } cases[] = {
        {"with a print set-up", withPrint("<PrintSetup><PaperSize>9</PaperSize></PrintSetup>"), false},
        {"without one the document keeps its setting", withPrint(""), true},
    };
    for (const Case& c : cases) {
        {
            // The inner block closes the stream, which flushes the file before the filter opens
            // it. Opening it for output also truncates, so the second case's text fully replaces
            // the first.
            std::ofstream out(path);
            out << c.xml;
        }
        auto filter = fnd::ClassRegistry::shared().make<ZDImportFilter>("ZDVisioXMLFilter");
        ASSERT_TRUE(filter);
        filter->setFileType(fnd::TypeVisioXML);
        PrintingDocument doc;
        // Starts from true, so a false afterwards has to come from the import.
        doc.setUseEntireImageablePageBounds(true, nullptr);
        ASSERT_TRUE(filter->readFromLocation(path, &doc).ok()) << c.name;
        EXPECT_EQ(doc.useEntireImageablePageBounds(), c.entirePageAfter) << c.name;
        if (!c.entirePageAfter) {
            EXPECT_EQ(doc.info.leftMargin(), 0) << c.name;
            EXPECT_NEAR(doc.info.paperSize().width, 595.2756, 1e-3) << c.name;
        }
    }
    std::remove(path.c_str());
}
