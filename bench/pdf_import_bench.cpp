// Opening a PDF of many pages: documents of 2,000 and 20,000 pages, each
// page one line of text (written once by cairo into a temporary folder),
// opened and imported by the PDF import into a new document, one canvas a
// page. The time should grow with the page count alone: the run ends with
// the ratio of the two medians (linear: about 10) and the time per page.
//
//   cmake --build build --target pdf_import_bench && build/bench/pdf_import_bench

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvPDFParser/ZPDFPageParser.h"
#include "plugins/import/pdf/PDFReader/ZDPDFFilter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSmall = 2000, kLarge = 20000;

fs::path folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("zd-pdf-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

fs::path document(int pages) {
    fs::path path = folder() / (std::to_string(pages) + " pages.pdf");
    if (fs::exists(path)) return path;
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 612, 792);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, "Nimbus Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    for (int page = 1; page <= pages; ++page) {
        cairo_move_to(cr, 72, 720);
        cairo_show_text(cr, ("This is page " + std::to_string(page) + ".").c_str());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return path;
}

void BM_PDFImport(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string path = document(pages).string();
    for (auto _ : state) {
        auto opened = zpdf::Document::open(path);
        if (!opened) {
            state.SkipWithError("the PDF did not open");
            return;
        }
        auto portfolio = ZDPortfolio::newPortfolio();
        ZDPDFFilter filter;
        fnd::Status st = filter.importDocument(**opened, *portfolio);
        if (!st || portfolio->models().size() != static_cast<std::size_t>(pages)) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(portfolio.get());
    }
    state.counters["pages"] = pages;
}

BENCHMARK(BM_PDFImport)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    auto medians = bench::runBenchmarks(argc, argv, 3, {}, bench::MedianNames::Full);
    double small = bench::medianOf(medians, "BM_PDFImport/" + std::to_string(kSmall) + "/iterations:1/real_time");
    double large = bench::medianOf(medians, "BM_PDFImport/" + std::to_string(kLarge) + "/iterations:1/real_time");
    if (small > 0 && large > 0)
        std::printf("%d pages %.0f ms, %d pages %.0f ms: ratio %.2f for %dx the pages (linear: %d); %.3f ms and %.3f ms a page\n",
                    kSmall, small, kLarge, large, large / small, kLarge / kSmall, kLarge / kSmall, small / kSmall,
                    large / kLarge);
    std::error_code ec;
    fs::remove_all(folder(), ec);
    return 0;
}
