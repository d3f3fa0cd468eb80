// A PNG of the model benchmark's canvas of 10,000 graphics made by a whole
// process, ours against rsvg-convert on the SVG we export of the same canvas,
// side by side in one run:
//   ours  this program run again: opens the saved document (readPortfolio)
//         and exports its canvas as PNG as a headless export does
//         (ExportHelper::headlessExportToURL: the export operation, its
//         renderer, the encoder, the file written)
//   rsvg  rsvg-convert -w W -h H of our SVG export of the canvas, written
//         once before timing, to a PNG of the same pixel size
// Both are timed from fork to exit (wall time, and the child's CPU time);
// the runs are interleaved, medians and the ratio ours / rsvg at the end.
// Before timing, both PNGs are checked to be of the same size.
//
//   export_process_bench [--runs=N] [--scale=S] [--keep] [--other=PROGRAM]
// S pixels per point, 1 unless given; --other runs PROGRAM (this benchmark
// built from another tree) as a third process in the same interleaving, its
// child given the same document, to set two builds side by side; --keep
// keeps the folder of the document,
// the SVG and the two PNGs (its path printed) for a profile of one process:
//   perf record --call-graph dwarf export_process_bench --child <folder>/Canvas.dravel out.png 1

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchDocuments.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDExportTypes.h"
#include "export/ExportHelper.h"

namespace {

// The canvas's export as the type, at the settings' scale.
std::optional<fnd::Bytes> exportOf(const std::shared_ptr<ZDModel>& canvas, int type, double scale) {
    auto settings = std::make_shared<ZDExportSettings>();
    settings->setPixelsPerPoint(scale, ExportTypePNG);
    ExportImageSpecifier picture;
    picture.model = canvas;
    picture.clippingBounds = canvas->finiteCanvasRect();
    auto renderer = ZDGraphic2Image::rendererForSpecifier(picture, settings);
    return renderer->dataRepresentationOfType(type, 1.0);
}

bool writeBytes(const std::string& path, const fnd::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// The export a script or File > Save As of a PNG makes, headless: the
// document read, the export settings' current canvas at S pixels per point,
// written by the export helper (snapshot or not as it decides, drawing,
// encoder, the file).
int child(const std::string& in, const std::string& out, double scale) {
    // The document and its export helper want an application: no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (auto st = readPortfolio(*portfolio, in); !st) {
        std::fprintf(stderr, "open failed: %s\n", st.error().message().c_str());
        return 2;
    }
    GraphDocument document;
    document.setPortfolio(portfolio);
    document.setCurrentModel(portfolio->models()[0].get());
    ZDExportSettings& settings = *document.exportSettings();
    settings.setExportAreaType(ZDExportAreaCurrentCanvas);
    settings.setPixelsPerPoint(scale, ExportTypePNG);
    ExportHelper helper(document);
    if (auto st = helper.headlessExportToURL(out, ExportTypeTypeIdentifier(ExportTypePNG)); !st) {
        std::fprintf(stderr, "export failed: %s\n", st.error().localizedDescription.c_str());
        return 3;
    }
    return 0;
}

// The width and height a PNG file's header gives; {0, 0} when it is none.
std::pair<int, int> pngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != sizeof head || std::memcmp(head, "\x89PNG", 4) != 0) return {0, 0};
    auto be = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    return {be(16), be(20)};
}

struct Times {
    double wall = 0;  // ms
    double cpu = 0;   // ms, user + system of the child
};

// Runs the program with its arguments, standard output and error to /dev/null.
bool timeProcess(const std::vector<std::string>& args, Times& t) {
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    t.wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto ms = [](const timeval& v) { return static_cast<double>(v.tv_sec) * 1e3 + static_cast<double>(v.tv_usec) / 1e3; };
    t.cpu = ms(usage.ru_utime) + ms(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return child(argv[2], argv[3], std::atof(argv[4]));
    int runs = 7;
    double scale = 1;
    bool keep = false;
    std::string other;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0) keep = true;
        if (std::strncmp(argv[i], "--other=", 8) == 0) other = argv[i] + 8;
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--scale=", 8) == 0) scale = std::max(0.1, std::atof(argv[i] + 8));
    }
    std::string folder = (std::filesystem::temp_directory_path() / ("zd-export-process-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    const std::string document = folder + "/Canvas.dravel", svg = folder + "/Canvas.svg";
    const std::string ours = folder + "/ours.png", theirs = folder + "/rsvg.png";
    int width = 0, height = 0;
    {
        std::shared_ptr<ZDPortfolio> doc = bench::makeTenThousandGraphicDocument();
        if (!writePortfolio(*doc, document, {NativeFileTypeSingleFile, false})) return 1;
        auto data = exportOf(doc->models()[0], ExportTypeSVG, scale);
        if (!data || !writeBytes(svg, *data)) {
            std::fprintf(stderr, "no SVG export\n");
            return 1;
        }
    }
    char scaleText[32];
    std::snprintf(scaleText, sizeof scaleText, "%g", scale);
    const std::vector<std::string> oursArgs = {"/proc/self/exe", "--child", document, ours, scaleText};
    Times t;
    if (!timeProcess(oursArgs, t)) {
        std::fprintf(stderr, "our export failed\n");
        return 1;
    }
    std::tie(width, height) = pngSize(ours);
    const std::vector<std::string> rsvgArgs = {"rsvg-convert", "-w", std::to_string(width), "-h", std::to_string(height),
                                               "-o", theirs, svg};
    if (!timeProcess(rsvgArgs, t)) {
        std::fprintf(stderr, "rsvg-convert failed (is librsvg2-bin installed?)\n");
        return 1;
    }
    if (width == 0 || pngSize(theirs) != std::make_pair(width, height)) {
        std::fprintf(stderr, "the two PNGs differ in size: %d x %d and %d x %d\n", width, height, pngSize(theirs).first,
                     pngSize(theirs).second);
        return 1;
    }
    std::printf("canvas of 10,000 graphics, %d x %d pixels; document %.1f MB, SVG %.1f MB\n", width, height,
                static_cast<double>(std::filesystem::file_size(document)) / 1048576.0,
                static_cast<double>(std::filesystem::file_size(svg)) / 1048576.0);
    std::vector<double> oursWall, oursCPU, rsvgWall, rsvgCPU, otherWall, otherCPU;
    const std::vector<std::string> otherArgs = {other, "--child", document, folder + "/other.png", scaleText};
    int failures = 0;
    for (int r = 0; r < runs; ++r) {
        if (!other.empty()) {
            if (timeProcess(otherArgs, t)) {
                otherWall.push_back(t.wall);
                otherCPU.push_back(t.cpu);
            } else {
                ++failures;
            }
        }
        if (timeProcess(oursArgs, t)) {
            oursWall.push_back(t.wall);
            oursCPU.push_back(t.cpu);
        } else {
            ++failures;
        }
        if (timeProcess(rsvgArgs, t)) {
            rsvgWall.push_back(t.wall);
            rsvgCPU.push_back(t.cpu);
        } else {
            ++failures;
        }
    }
    std::printf("%-34s %10s %10s\n", "", "wall ms", "CPU ms");
    std::printf("%-34s %10.0f %10.0f\n", "ours: open the document, PNG", median(oursWall), median(oursCPU));
    std::printf("%-34s %10.0f %10.0f\n", "rsvg-convert of our SVG", median(rsvgWall), median(rsvgCPU));
    std::printf("%-34s %10.2f %10.2f\n", "ratio ours / rsvg", median(oursWall) / median(rsvgWall),
                median(oursCPU) / median(rsvgCPU));
    if (!other.empty()) {
        std::printf("%-34s %10.0f %10.0f\n", "the other build", median(otherWall), median(otherCPU));
        std::printf("%-34s %10.2f %10.2f\n", "ratio other / rsvg", median(otherWall) / median(rsvgWall),
                    median(otherCPU) / median(rsvgCPU));
        std::printf("%-34s %10.2f %10.2f\n", "ratio ours / other", median(oursWall) / median(otherWall),
                    median(oursCPU) / median(otherCPU));
    }
    std::printf("(medians of %d runs, interleaved)\n", runs);
    if (keep) std::printf("kept in %s\n", folder.c_str());
    else std::filesystem::remove_all(folder);
    return failures ? 1 : 0;
}
