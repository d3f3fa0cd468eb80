// The PDF plug-in: an imported PDF's pages fill the paper, so the document's
// print info loses its margins (and keeps the rest).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Bundle.h"
#include "foundation/ClassRegistry.h"
#include "kit/PrintInfo.h"
#include "plugins/import/pdf/PDFReader/ZDPDFFilter.h"

namespace fs = std::filesystem;

namespace {

// Holds its print info by value and hands out its address, so the margins set before the import
// and those read after it belong to the same object.
class PrintingDocument : public GraphDocument {
public:
    kit::PrintInfo* documentPrintInfo() override { return &info; }
    kit::PrintInfo info;
};

}  // namespace

TEST(PDFPlugin, ImportClearsThePrintMargins) {
    // The bundle is loaded before the registry is asked for the filter by name; each assertion
    // ends the test before a null result could be used.
    auto bundle = fnd::Bundle::bundleWithPath(ZD_BINARY_DIR "/app/plug-ins/PDFImport.zdplugin");
    ASSERT_TRUE(bundle);
    ASSERT_TRUE(bundle->load());
    // The plug-in's own filter (its hooks are the plug-in's).
    auto filter = fnd::ClassRegistry::shared().make<ZDImportFilter>("ZDPDFFilter");
    ASSERT_TRUE(filter);

    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's file.
    fs::path pdf = fs::temp_directory_path() / ("zd-pdf-margins-" + std::to_string(::getpid()) + ".pdf");
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 200, 100);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, 10, 10, 50, 50);
    cairo_fill(cr);
    // The context holds a reference to the surface, so both are released; cairo completes the PDF
    // only when the surface is finished, which must precede the import.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    PrintingDocument document;
    document.info.setMargins(36, 18, 72, 9);
    const bool scaled = document.info.paperSize().width;
    filter->setFileType("com.adobe.pdf");
    auto status = filter->readFromLocation(pdf.string(), &document);
    // Removed before the status is asserted, so a failed import leaves no file behind.
    fs::remove(pdf);
    ASSERT_TRUE(status) << status.error().localizedDescription;
    EXPECT_EQ(document.info.topMargin(), 0);
    EXPECT_EQ(document.info.leftMargin(), 0);
    EXPECT_EQ(document.info.bottomMargin(), 0);
    EXPECT_EQ(document.info.rightMargin(), 0);
    EXPECT_EQ(static_cast<bool>(document.info.paperSize().width), scaled);
    ASSERT_TRUE(document.portfolio());
    EXPECT_EQ(document.portfolio()->models().size(), 1u);
}
