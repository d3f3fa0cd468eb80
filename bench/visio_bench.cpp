// The Visio XML import against libvisio reading the same file and against
// libxml2's bare SAX2 parse of it. A generated drawing of 10 pages, 500
// shapes with text and 200 glued connectors each (5,000 shapes, 2,000
// connectors), is imported file to document (no window), all in process:
//   BM_VisioImport     our import (DPVisioXMLImporter)
//   BM_Libvisio        libvisio reads the VDX into a drawing interface
//                      whose callbacks do nothing (nothing printed or built)
//   BM_SAX2Floor       the file's bytes read and parsed by libxml2's SAX2
//                      parser with callbacks that do nothing: the parse our
//                      import is built on, nothing built
//   BM_TextReader      for comparison: the same bytes through libxml2's
//                      streaming text reader looking at nothing (our
//                      import's XML parser read through it until it moved
//                      to the SAX2 parser)
// and the binary road's added cost on the largest shared binary drawing:
//   BM_BinaryRoad      compound file, helper, XML re-read: the whole conversion
//   BM_HelperOnly      the helper alone on the same file
// With --write-imports FOLDER FILE..., it imports each file instead (VDX and
// VSX through the XML import, VSD and VSDX through the binary road) and
// writes the document made as an XML property list, FOLDER/NAME.plist, so
// two builds' imports can be compared byte for byte.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libvisio/libvisio.h>

#include <libxml/xmlreader.h>

#include "BareSAX2Parse.h"
#include "BenchSupport.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ZDPortfolio.h"
#include "binary/DPVisioBinaryConverter.h"
#include "foundation/FileTypes.h"
#include "foundation/PropertyList.h"
#include "iPad/Import/DPVisioXMLImporter.h"
#include "iPad/Import/training/VisioSampleDrawing.h"

namespace fs = std::filesystem;

namespace {

// Set by main before the benchmarks run: the scratch folder, the generated drawing inside it, and
// the sample binary drawing, which lies outside the folder and so survives its removal.
fs::path gFolder, gDrawing, gBinary;


// The expected 10 models are the 10 pages main asks drawing() for; change both together.
void BM_VisioImport(benchmark::State& state) {
    for (auto _ : state) {
        Shape::LibraryScope library;
        auto outcome = DPVisioXMLImporter::portfolioFromVisioXMLDocumentAtPath(gDrawing.string(), fnd::TypeVisioXML);
        if (!outcome.portfolio || outcome.portfolio->models().size() != 10) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(outcome);
    }
}

// The time covers starting the shell and the program as well as the program's work. Callers put
// paths in single quotes so that a space does not split an argument.
void runCommand(benchmark::State& state, const std::string& command) {
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

// A drawing interface that takes every callback and does nothing with it:
// what libvisio costs to read a file, without a consumer's work.
class NullDrawing : public librevenge::RVNGDrawingInterface {
public:
    using PL = librevenge::RVNGPropertyList;
    int pages = 0;
    void startDocument(const PL&) override {}
    void endDocument() override {}
    void setDocumentMetaData(const PL&) override {}
    void defineEmbeddedFont(const PL&) override {}
    void startPage(const PL&) override { ++pages; }
    void endPage() override {}
    void startMasterPage(const PL&) override {}
    void endMasterPage() override {}
    void setStyle(const PL&) override {}
    void startLayer(const PL&) override {}
    void endLayer() override {}
    void startEmbeddedGraphics(const PL&) override {}
    void endEmbeddedGraphics() override {}
    void openGroup(const PL&) override {}
    void closeGroup() override {}
    void drawRectangle(const PL&) override {}
    void drawEllipse(const PL&) override {}
    void drawPolygon(const PL&) override {}
    void drawPolyline(const PL&) override {}
    void drawPath(const PL&) override {}
    void drawGraphicObject(const PL&) override {}
    void drawConnector(const PL&) override {}
    void startTextObject(const PL&) override {}
    void endTextObject() override {}
    void startTableObject(const PL&) override {}
    void openTableRow(const PL&) override {}
    void closeTableRow() override {}
    void openTableCell(const PL&) override {}
    void closeTableCell() override {}
    void insertCoveredTableCell(const PL&) override {}
    void endTableObject() override {}
    void insertTab() override {}
    void insertSpace() override {}
    void insertText(const librevenge::RVNGString&) override {}
    void insertLineBreak() override {}
    void insertField(const PL&) override {}
    void openOrderedListLevel(const PL&) override {}
    void openUnorderedListLevel(const PL&) override {}
    void closeOrderedListLevel() override {}
    void closeUnorderedListLevel() override {}
    void openListElement(const PL&) override {}
    void closeListElement() override {}
    void defineParagraphStyle(const PL&) override {}
    void openParagraph(const PL&) override {}
    void closeParagraph() override {}
    void defineCharacterStyle(const PL&) override {}
    void openSpan(const PL&) override {}
    void closeSpan() override {}
    void openLink(const PL&) override {}
    void closeLink() override {}
};

void BM_Libvisio(benchmark::State& state) {
    for (auto _ : state) {
        librevenge::RVNGFileStream input(gDrawing.c_str());
        NullDrawing painter;
        if (!libvisio::VisioDocument::parse(&input, &painter) || painter.pages != 10)
            state.SkipWithError("libvisio did not read the drawing's 10 pages");
    }
}

std::string drawingBytes() {
    std::ifstream in(gDrawing, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reading the file is part of the floor, as it is part of the import.
void BM_SAX2Floor(benchmark::State& state) {
    for (auto _ : state)
        if (!bench::bareSAX2Parse(drawingBytes())) state.SkipWithError("the drawing is not well-formed XML");
}

void BM_TextReader(benchmark::State& state) {
    for (auto _ : state) {
        const std::string bytes = drawingBytes();
        xmlTextReaderPtr reader = xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                                     XML_PARSE_NONET | XML_PARSE_NOCDATA);
        int rc = reader ? xmlTextReaderRead(reader) : -1;
        while (rc == 1) rc = xmlTextReaderRead(reader);
        if (reader) xmlFreeTextReader(reader);
        if (rc != 0) state.SkipWithError("the text reader did not read the drawing");
    }
}

void BM_BinaryRoad(benchmark::State& state) {
    for (auto _ : state) {
        Shape::LibraryScope library;
        auto read = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(gBinary.string(), fnd::TypeVisioDrawing);
        if (!read.ok()) state.SkipWithError(read.error().message().c_str());
    }
}
// The helper writes into the scratch folder, so main's cleanup takes its result too.
void BM_HelperOnly(benchmark::State& state) {
    runCommand(state, "'" + DPVisioBinaryConverter::helperPath() + "' '" + gBinary.string() + "' '" +
                          (gFolder / "helper.vdx").string() + "'");
}

int writeImports(int argc, char** argv) {
    if (argc < 3) return 2;
    int failures = 0;
    for (int i = 3; i < argc; ++i) {
        const fs::path file = argv[i];
        std::string ext = file.extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Shape::LibraryScope library;
        std::shared_ptr<ZDPortfolio> portfolio;
        std::string problem;
        if (ext == ".vdx" || ext == ".vsx" || ext == ".vtx") {
            auto outcome = DPVisioXMLImporter::portfolioFromVisioXMLDocumentAtPath(
                file.string(), ext == ".vsx" ? fnd::TypeVisioXMLStencil : fnd::TypeVisioXML);
            portfolio = outcome.portfolio;
            if (outcome.parseError) problem = outcome.parseError->message();
        } else {
            auto read = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(file.string(), fnd::TypeVisioDrawing);
            if (read.ok()) portfolio = read.value();
            else problem = read.error().message();
        }
        std::string text = "import: " + problem + "\n";
        if (portfolio) {
            auto xml = fnd::writeXMLPropertyList(portfolio->propertyListRepresentation());
            text += xml.ok() ? xml.value() : "not written: " + xml.error().message();
        }
        std::ofstream(fs::path(argv[2]) / (file.filename().string() + ".plist"), std::ios::binary) << text;
        std::printf("%s: %s\n", file.c_str(), portfolio ? "written" : "no document");
        if (!portfolio) ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

BENCHMARK(BM_VisioImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Libvisio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SAX2Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_TextReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BinaryRoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_HelperOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    std::string tmpl = (fs::temp_directory_path() / "visio-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 1;
    gFolder = tmpl;
    gDrawing = gFolder / "generated.vdx";
    std::ofstream(gDrawing) << visioSampleDrawing(10, 500, 200);
    gBinary = ZD_VISIO_BINARY_SAMPLE;
    DPVisioXMLImporter::setResourceFolder(ZD_VISIO_RESOURCES);
    DPVisioBinaryConverter::setHelperPath(ZD_VISIO_HELPER);
    if (argc >= 2 && std::string(argv[1]) == "--write-imports") {
        const int status = writeImports(argc, argv);
        fs::remove_all(gFolder);
        return status;
    }
    std::printf("generated %s (%ju bytes); binary sample %s\n", gDrawing.c_str(),
                static_cast<std::uintmax_t>(fs::file_size(gDrawing)), gBinary.c_str());
    if (const char* keep = std::getenv("ZD_VISIO_BENCH_KEEP")) fs::copy_file(gDrawing, keep, fs::copy_options::overwrite_existing);
    // The repetitions alternate between the benchmarks, so the shared
    // machine's load falls on every side alike.
    std::vector<char*> args = bench::argumentsWithInterleaving(argc, argv);
    auto medians = bench::runBenchmarks(static_cast<int>(args.size()), args.data(), 9);
    auto ratio = [&](const char* a, const char* b) {
        return medians.count(a) && medians.count(b) && medians[b] > 0 ? medians[a] / medians[b] : 0.0;
    };
    std::printf("\nour import / libvisio (null drawing): %.2f\n", ratio("BM_VisioImport", "BM_Libvisio"));
    std::printf("our import / SAX2 floor:             %.2f (target: within 3)\n", ratio("BM_VisioImport", "BM_SAX2Floor"));
    std::printf("our import / text reader:            %.2f (for comparison)\n", ratio("BM_VisioImport", "BM_TextReader"));
    std::printf("binary road / helper alone:          %.2f (the reader and the XML re-read's added cost)\n",
                ratio("BM_BinaryRoad", "BM_HelperOnly"));
    fs::remove_all(gFolder);
    return 0;
}
