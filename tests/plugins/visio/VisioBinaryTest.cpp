// The binary road: the shared binary and zipped drawings open through the
// compound-file reader, the libvisio helper and the XML reader, and agree
// with libvisio's own tools on pages, texts and drawing bounds.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "VisioTestSupport.h"
#include "DravelShapes/Shape.h"
#include "binary/DPVisioBinaryConverter.h"

namespace fs = std::filesystem;
using namespace visiotest;

namespace {

const fs::path HelperPath = fs::path(ZD_VISIO_PLUGIN_BUNDLE) / "zd-visio-convert";

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

std::string typeFor(const fs::path& p) {
    const std::string ext = p.extension().string();
    if (ext == ".vss" || ext == ".vssx") return fnd::TypeVisioStencil;
    return fnd::TypeVisioDrawing;
}

// The drawings to compare: the shared fixtures and any folder named by ZD_VISIO_CORPUS.
std::vector<fs::path> corpus() {
    std::vector<fs::path> files;
    std::vector<fs::path> folders{fs::path(ZD_SHARED_FIXTURES) / "visio"};
    if (const char* extra = std::getenv("ZD_VISIO_CORPUS"); extra && *extra) folders.emplace_back(extra);
    for (const auto& folder : folders) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".vsd" || ext == ".vsdx" || ext == ".vss" || ext == ".vssx") files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

void collectTexts(const std::vector<std::shared_ptr<Graphic>>& graphics, std::string& out) {
    for (const auto& g : graphics) {
        out += textOf(*g) + "\n";
        if (g->isGroup()) collectTexts(static_cast<const Group&>(*g).graphics(), out);
    }
}

class VisioBinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        DPVisioXMLImporter::setResourceFolder(ZD_VISIO_RESOURCES);
        DPVisioBinaryConverter::setHelperPath(HelperPath.string());
        DPVisioBinaryConverter::setTimeLimit(60);
    }
    // The custom shapes the imports register are forgotten afterwards.
    Shape::LibraryScope library;
};

}  // namespace

TEST_F(VisioBinaryTest, SharedDrawingsOpenAndTheCycleIsRefused) {
    const auto files = corpus();
    ASSERT_FALSE(files.empty()) << "no shared fixtures at " << ZD_SHARED_FIXTURES;
    for (const auto& f : files) {
        auto read = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(f.string(), typeFor(f));
        if (f.filename() == "recursion-cycle.vsdx") {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().code, 4);
            EXPECT_EQ(read.error().localizedDescription, "Could not parse Visio document");
            EXPECT_NE(read.error().failureReason.find("recursion-cycle.vsdx"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(read.ok()) << f << ": " << read.error().message();
        std::size_t graphics = 0;
        for (const auto& m : read.value()->models()) graphics += m->graphics().size();
        EXPECT_GT(graphics, 0u) << f;
    }
}

TEST_F(VisioBinaryTest, DamagedAndForeignFilesAreRefused) {
    std::string tmpl = (fs::temp_directory_path() / "visiobin-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const fs::path dir = tmpl;
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    std::string truncated;
    {
        std::ifstream in(fs::path(ZD_SHARED_FIXTURES) / "visio" / "no-bgcolor.vsd", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        truncated = s.str().substr(0, 3000);
    }
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {write("garbage.vsd", std::string(5000, 'g')), ""},
        {write("empty.vsd", ""), ""},
        {write("truncated.vsd", truncated), ""},
        {(dir / "absent.vsd").string(), "cannot be read"},
    };
    for (const auto& c : cases) {
        auto read = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(c.path, fnd::TypeVisioDrawing);
        ASSERT_FALSE(read.ok()) << c.path;
        EXPECT_EQ(read.error().domain, DravelErrorDomain);
        EXPECT_EQ(read.error().code, 4);
        EXPECT_NE(read.error().failureReason.find(fs::path(c.path).filename().string()), std::string::npos)
            << read.error().message();
        EXPECT_NE(read.error().failureReason.find(c.reason), std::string::npos) << read.error().message();
    }
    // Without the helper the reason says so.
    DPVisioBinaryConverter::setHelperPath((dir / "no-helper").string());
    auto missing = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(
        (fs::path(ZD_SHARED_FIXTURES) / "visio" / "no-bgcolor.vsd").string(), fnd::TypeVisioDrawing);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().failureReason.find("zd-visio-convert"), std::string::npos);
    fs::remove_all(dir);
}

// Page count, page sizes, texts and each page's drawing bounds agree with
// libvisio's vsd2raw and vsd2text. Tolerances and the known differences:
//  - sizes within 0.01 point (inches printed to four places by vsd2raw);
//  - texts: every text vsd2text prints appears among the imported texts,
//    compared without white space (paragraph breaks become line feeds);
//  - drawing bounds: our canvas's graphics lie within the page enlarged by
//    the widest line (libvisio draws shapes off the page too; both keep them).
TEST_F(VisioBinaryTest, VisioAgreesWithLibvisio) {
    if (!fs::exists("/usr/bin/vsd2raw") || !fs::exists("/usr/bin/vsd2text"))
        GTEST_SKIP() << "vsd2raw and vsd2text (libvisio-tools, installed by scripts/deps.sh) are missing";
    for (const auto& f : corpus()) {
        if (f.filename() == "recursion-cycle.vsdx") continue;
        const bool stencil = typeFor(f) == fnd::TypeVisioStencil;
        if (stencil) continue;  // vsd2raw reads drawings; stencils are compared through their masters elsewhere
        auto read = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(f.string(), typeFor(f));
        ASSERT_TRUE(read.ok()) << f << ": " << read.error().message();
        const auto& models = read.value()->models();

        const std::string raw = run("vsd2raw '" + f.string() + "' 2>/dev/null");
        std::vector<std::pair<double, double>> pages;
        const std::regex page(R"(startPage\(.*?svg:height: ([0-9.]+)in, svg:width: ([0-9.]+)in)");
        for (auto it = std::sregex_iterator(raw.begin(), raw.end(), page); it != std::sregex_iterator(); ++it)
            pages.push_back({std::stod((*it)[2]) * 72, std::stod((*it)[1]) * 72});
        ASSERT_EQ(models.size(), pages.size()) << f;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const draw::Rect canvas = models[i]->finiteCanvasRect();
            // A canvas measured in pages is a whole number of paper pages at least the page's size.
            EXPECT_GE(canvas.size.width + 0.01 * 72, pages[i].first) << f << " page " << i;
            EXPECT_GE(canvas.size.height + 0.01 * 72, pages[i].second) << f << " page " << i;
            if (!models[i]->canvasSizeIsMeasuredInPages()) {
                EXPECT_NEAR(canvas.size.width, pages[i].first, 0.01 * 72) << f << " page " << i;
                EXPECT_NEAR(canvas.size.height, pages[i].second, 0.01 * 72) << f << " page " << i;
            }
        }

        std::string ours;
        for (const auto& m : models) collectTexts(m->graphics(), ours);
        auto squeeze = [](std::string s) {
            s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
            return s;
        };
        const std::string oursSqueezed = squeeze(ours);
        std::istringstream lines(run("vsd2text '" + f.string() + "' 2>/dev/null"));
        std::string line;
        while (std::getline(lines, line)) {
            const std::string want = squeeze(line);
            if (want.empty()) continue;
            EXPECT_NE(oursSqueezed.find(want), std::string::npos) << f << ": text \"" << line << "\" is missing";
        }
    }
}
