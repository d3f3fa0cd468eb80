// The binary road: the shared binary and zipped drawings open through the
// compound-file reader, the libvisio helper and the XML reader, and agree
// with libvisio's own tools on pages, texts and drawing bounds.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "foundation/Log.h"

#include "VisioTestSupport.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/StyleElements.h"
#include "draw/Image.h"
#include "binary/DPVisioBinaryConverter.h"
#include "helper/VisioConversion.h"

#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>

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

// Whether libvisio draws anything of the drawing: a page without shapes
// is a valid empty import, in libvisio's tools as here.
static bool libvisioDrawsSomething(const fs::path& file) {
    static const std::regex drawing(
        R"(\b(drawPath|drawPolygon|drawPolyline|drawRectangle|drawEllipse|drawGraphicObject|drawConnector|startTextObject)\b)");
    return std::regex_search(run("vsd2raw '" + file.string() + "' 2>/dev/null"), drawing);
}

TEST_F(VisioBinaryTest, SharedDrawingsOpenAndTheCycleIsRefused) {
    const auto files = corpus();
    if (files.empty()) GTEST_SKIP() << "no shared fixtures at \"" << ZD_SHARED_FIXTURES << "\"";
    const bool haveVsd2raw = fs::exists("/usr/bin/vsd2raw");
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
        // Graphics exactly where libvisio draws (its tools read drawings, not stencils).
        if (haveVsd2raw && typeFor(f) == fnd::TypeVisioDrawing) {
            EXPECT_EQ(graphics > 0, libvisioDrawsSomething(f)) << f << ": " << graphics << " graphics";
        }
    }
}

TEST_F(VisioBinaryTest, DamagedAndForeignFilesAreRefused) {
    if (!fs::exists(fs::path(ZD_SHARED_FIXTURES) / "visio" / "no-bgcolor.vsd"))
        GTEST_SKIP() << "no shared fixtures at \"" << ZD_SHARED_FIXTURES << "\"";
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
        const char* logged;  // the reader's status, "" for none
    } cases[] = {
        {write("garbage.vsd", std::string(5000, 'g')), "", "Error opening the file (3)"},
        {write("empty.vsd", ""), "", "Error opening the file (17)"},
        {write("truncated.vsd", truncated), "", ""},
        {(dir / "absent.vsd").string(), "cannot be read", "Error opening the file (1)"},
    };
    for (const auto& c : cases) {
        fnd::LogCapture capture;
        auto read = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(c.path, fnd::TypeVisioDrawing);
        if (*c.logged) {
            EXPECT_TRUE(capture.contains(c.logged)) << c.path;
        }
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
//  - drawing bounds: the union of a canvas's graphics lies within the extent
//    of the points vsd2raw draws at (path points, boxes, ovals), widened by a
//    quarter inch; ours can be smaller, as the page clean-up drops graphics
//    that draw nothing; pages with arcs are not compared, as vsd2raw prints
//    an arc's end points only.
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

        // Drawing bounds: every point vsd2raw draws at (path ends, rectangle
        // corners, ellipse extents, text boxes), against the union of our graphics.
        std::vector<std::string> pageTexts;
        for (std::size_t at = raw.find("startPage"); at != std::string::npos;) {
            const std::size_t next = raw.find("startPage", at + 1);
            pageTexts.push_back(raw.substr(at, next == std::string::npos ? std::string::npos : next - at));
            at = next;
        }
        for (std::size_t i = 0; i < pageTexts.size() && i < models.size(); ++i) {
            double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
            auto add = [&](double x, double y) {
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            };
            const std::string& text = pageTexts[i];
            const std::regex point(R"(svg:x: (-?[0-9.]+)in, svg:y: (-?[0-9.]+)in)");
            for (auto it = std::sregex_iterator(text.begin(), text.end(), point); it != std::sregex_iterator(); ++it)
                add(std::stod((*it)[1]) * 72, std::stod((*it)[2]) * 72);
            const std::regex box(R"(svg:height: (-?[0-9.]+)in, svg:width: (-?[0-9.]+)in, svg:x: (-?[0-9.]+)in, svg:y: (-?[0-9.]+)in)");
            for (auto it = std::sregex_iterator(text.begin(), text.end(), box); it != std::sregex_iterator(); ++it)
                add((std::stod((*it)[3]) + std::stod((*it)[2])) * 72, (std::stod((*it)[4]) + std::stod((*it)[1])) * 72);
            const std::regex oval(R"(svg:cx: (-?[0-9.]+)in, svg:cy: (-?[0-9.]+)in, svg:rx: (-?[0-9.]+)in, svg:ry: (-?[0-9.]+)in)");
            for (auto it = std::sregex_iterator(text.begin(), text.end(), oval); it != std::sregex_iterator(); ++it) {
                const double cx = std::stod((*it)[1]), cy = std::stod((*it)[2]), rx = std::stod((*it)[3]), ry = std::stod((*it)[4]);
                add((cx - rx) * 72, (cy - ry) * 72);
                add((cx + rx) * 72, (cy + ry) * 72);
            }
            // vsd2raw prints an arc's end points only, not its extent: pages with arcs are not compared.
            if (minX > maxX || models[i]->graphics().empty() || text.find("path-action: A") != std::string::npos) continue;
            draw::Rect b;
            bool have = false;
            for (const auto& g : models[i]->graphics()) {
                const draw::Rect r = g->bounds();
                b = have ? draw::Rect::fromPoints({std::min(b.minX(), r.minX()), std::min(b.minY(), r.minY())},
                                                  {std::max(b.maxX(), r.maxX()), std::max(b.maxY(), r.maxY())})
                         : r;
                have = true;
            }
            // Ours lie within libvisio's within a quarter inch. Ours may be
            // smaller: the page clean-up drops what draws nothing, which
            // libvisio still reports, and its points include curve control points.
            const double tolerance = 18;
            EXPECT_GE(b.minX(), minX - tolerance) << f << " page " << i;
            EXPECT_GE(b.minY(), minY - tolerance) << f << " page " << i;
            EXPECT_LE(b.maxX(), maxX + tolerance) << f << " page " << i;
            EXPECT_LE(b.maxY(), maxY + tolerance) << f << " page " << i;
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

TEST_F(VisioBinaryTest, ArcsFollowLibvisiosSweep) {
    if (!fs::exists(fs::path(ZD_SHARED_FIXTURES) / "visio" / "testfile1.vsdx"))
        GTEST_SKIP() << "no shared fixtures at \"" << ZD_SHARED_FIXTURES << "\"";
    // testfile1.s ring: two circles drawn as pairs of arcs, both centred at
    // (5.8071, 4.1260) inches from the page's top left, radii 1.0827 and 0.8661.
    auto read = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(
        (fs::path(ZD_SHARED_FIXTURES) / "visio" / "testfile1.vsdx").string(), fnd::TypeVisioDrawing);
    ASSERT_TRUE(read.ok()) << read.error().message();
    // The package keeps the drawing's groups: the circles may lie inside one.
    int rings = 0;
    std::vector<std::shared_ptr<Graphic>> todo = read.value()->models()[0]->graphics();
    while (!todo.empty()) {
        const std::shared_ptr<Graphic> g = todo.back();
        todo.pop_back();
        if (g->isGroup()) {
            for (const auto& member : static_cast<const Group&>(*g).graphics()) todo.push_back(member);
            continue;
        }
        const draw::Rect b = g->bounds();
        if (std::fabs(b.center().x - 5.8071 * 72) < 0.5 && std::fabs(b.center().y - 4.1260 * 72) < 0.5 &&
            (std::fabs(b.size.width - 2 * 1.0827 * 72) < 0.5 || std::fabs(b.size.width - 2 * 0.8661 * 72) < 0.5))
            ++rings;
    }
    EXPECT_GE(rings, 2);
}

namespace {

// The helper's document for one page holding one text object.
std::string helperTextPage(double rotateDegrees, bool setRotate = true, const librevenge::RVNGPropertyList& span = {}) {
    return visioXMLForDrawingCalls(false, [&](librevenge::RVNGDrawingInterface& painter) {
        librevenge::RVNGPropertyList page;
        page.insert("svg:width", 8.5, librevenge::RVNG_INCH);
        page.insert("svg:height", 11.0, librevenge::RVNG_INCH);
        painter.startDocument({});
        painter.startPage(page);
        librevenge::RVNGPropertyList box;
        box.insert("svg:x", 1.0, librevenge::RVNG_INCH);
        box.insert("svg:y", 1.0, librevenge::RVNG_INCH);
        box.insert("svg:width", 2.0, librevenge::RVNG_INCH);
        box.insert("svg:height", 0.5, librevenge::RVNG_INCH);
        if (setRotate) box.insert("librevenge:rotate", rotateDegrees, librevenge::RVNG_GENERIC);
        painter.startTextObject(box);
        painter.openParagraph({});
        painter.openSpan(span);
        painter.insertText("Turned");
        painter.closeSpan();
        painter.closeParagraph();
        painter.endTextObject();
        painter.endPage();
        painter.endDocument();
    });
}

}  // namespace

// A text object turned by libvisio is a text shape turned the same way about
// the centre of its box (Visio's angles run counter-clockwise, the canvas's
// rotation clockwise).
TEST_F(VisioBinaryTest, HelperTextKeepsItsAngleAboutTheBoxCentre) {
    const struct {
        double degrees;
        bool set;
        double rotation;
    } cases[] = {{30, true, -30}, {90, true, -90}, {-45, true, 45}, {0, true, 0}, {0, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const std::string xml = helperTextPage(c.degrees, c.set);
        auto outcome = importXML(xml);
        ASSERT_TRUE(outcome.portfolio) << xml;
        const auto& graphics = graphicsOf(outcome, 0);
        ASSERT_EQ(graphics.size(), 1u) << xml;
        const Graphic& text = *graphics.front();
        EXPECT_EQ(textOf(text), "Turned");
        double r = std::remainder(text.rotation() - c.rotation, 360.0);
        EXPECT_NEAR(r, 0, 1e-4) << text.rotation();
        // Box (1, 1) to (3, 1.5) inches from the page's top left: centre (2, 1.25) inches.
        EXPECT_NEAR(text.bounds().center().x, 2 * 72, 0.01);
        EXPECT_NEAR(text.bounds().center().y, 1.25 * 72, 0.01);
        EXPECT_NEAR(text.bounds().size.width, 2 * 72, 0.01);
        EXPECT_NEAR(text.bounds().size.height, 0.5 * 72, 0.01);
    }
}

// The text block's background, which libvisio hands with each span, fills
// the text shape behind the text.
TEST_F(VisioBinaryTest, HelperTextKeepsItsBackground) {
    librevenge::RVNGPropertyList span;
    span.insert("fo:background-color", "#c5bed8");
    span.insert("fo:color", "#000000");
    const struct {
        const char* what;
        librevenge::RVNGPropertyList span;
        std::optional<draw::Color> fill;
    } cases[] = {
        {"a background", span, draw::Color::fromRGB255(0xc5, 0xbe, 0xd8)},
        {"none", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string xml = helperTextPage(0, true, c.span);
        auto outcome = importXML(xml);
        ASSERT_TRUE(outcome.portfolio) << xml;
        ASSERT_EQ(graphicsOf(outcome, 0).size(), 1u) << xml;
        auto* text = dynamic_cast<SolidGraphic*>(graphicsOf(outcome, 0).front().get());
        ASSERT_TRUE(text);
        EXPECT_EQ(textOf(*text), "Turned");
        ASSERT_TRUE(text->fillStyle());
        EXPECT_EQ(text->fillStyle()->draws(), c.fill.has_value()) << xml;
        if (c.fill) {
            EXPECT_EQ(text->fillStyle()->color(), *c.fill);
        }
    }
    // The shared drawing's lavender text background, as LibreOffice draws it.
    const fs::path plan = fs::path(ZD_SHARED_FIXTURES) / "visio" / "Visio11PlanWithDimensions.vsd";
    if (!fs::exists(plan)) GTEST_SKIP() << "no shared fixtures";
    auto contents = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(plan.string(), fnd::TypeVisioDrawing);
    ASSERT_TRUE(contents.ok()) << contents.error().message();
    const SolidGraphic* holder = nullptr;
    std::function<void(const std::vector<std::shared_ptr<Graphic>>&)> find = [&](const auto& graphics) {
        for (const auto& g : graphics) {
            if (textOf(*g).rfind("Text Background with 20% Transparency", 0) == 0) holder = dynamic_cast<SolidGraphic*>(g.get());
            if (g->isGroup()) find(static_cast<const Group&>(*g).graphics());
        }
    };
    find((*contents)->models().front()->graphics());
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->fillStyle());
    EXPECT_TRUE(holder->fillStyle()->draws());
    EXPECT_EQ(holder->fillStyle()->color(), draw::Color::fromRGB255(0xc5, 0xbe, 0xd8));
}

namespace {

// The helper's document for one page holding one closed square in the style.
std::string helperFilledSquare(const librevenge::RVNGPropertyList& style) {
    return visioXMLForDrawingCalls(false, [&](librevenge::RVNGDrawingInterface& painter) {
        librevenge::RVNGPropertyList page;
        page.insert("svg:width", 8.5, librevenge::RVNG_INCH);
        page.insert("svg:height", 11.0, librevenge::RVNG_INCH);
        painter.startDocument({});
        painter.startPage(page);
        painter.setStyle(style);
        librevenge::RVNGPropertyListVector points;
        for (auto [x, y] : {std::pair{1.0, 1.0}, {2.0, 1.0}, {2.0, 2.0}, {1.0, 2.0}}) {
            librevenge::RVNGPropertyList p;
            p.insert("svg:x", x, librevenge::RVNG_INCH);
            p.insert("svg:y", y, librevenge::RVNG_INCH);
            points.append(p);
        }
        librevenge::RVNGPropertyList polygon;
        polygon.insert("svg:points", points);
        painter.drawPolygon(polygon);
        painter.endPage();
        painter.endDocument();
    });
}

}  // namespace

// libvisio hands a Visio fill pattern on as a hatch (its line style, angle
// and spacing, the line colour and, unless clear, the background colour):
// the helper writes the pattern it stands for, so the XML reader tiles that
// pattern's picture in the two colours instead of filling solid.
TEST_F(VisioBinaryTest, HatchedFillsKeepTheirPatternAndColours) {
    const struct {
        const char* style;
        double rotation, distance;
        bool solidBackground;
        int pattern;
        HatchLook look;  // as LibreOffice Draw shows the same hatch
    } cases[] = {
        {"single", 45, 0.1, true, 2, {Hatch::Rising, 8}},
        {"double", 0, 0.1, true, 3, {Hatch::Grid, 8}},
        {"double", 45, 0.1, true, 4, {Hatch::DiagonalGrid, 8}},
        {"single", 315, 0.1, true, 5, {Hatch::Falling, 8}},
        {"single", 0, 0.1, false, 6, {Hatch::Horizontal, 8}},
        {"single", 90, 0.1, true, 7, {Hatch::Vertical, 8}},
        {"single", 0, 0.05, true, 13, {Hatch::Horizontal, 4}},
        {"single", 90, 0.05, true, 14, {Hatch::Vertical, 4}},
        {"single", 315, 0.05, true, 15, {Hatch::Falling, 4}},
        {"single", 45, 0.05, true, 16, {Hatch::Rising, 4}},
        {"double", 0, 0.05, true, 23, {Hatch::Grid, 4}},
        {"triple", 0, 0.05, true, 8, {Hatch::Shade, 0}},
    };
    const draw::Rgba8 lines{0, 128, 0, 255}, background{255, 255, 0, 255};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.rotation) + " " + std::to_string(c.distance));
        librevenge::RVNGPropertyList style;
        style.insert("draw:fill", "hatch");
        style.insert("draw:style", c.style);
        if (c.rotation != 0) style.insert("draw:rotation", c.rotation, librevenge::RVNG_GENERIC);
        style.insert("draw:distance", c.distance, librevenge::RVNG_INCH);
        style.insert("draw:color", "#008000");
        style.insert("draw:fill-hatch-solid", c.solidBackground ? "true" : "false");
        if (c.solidBackground) style.insert("draw:fill-color", "#ffff00");
        style.insert("draw:stroke", "none");
        const std::string xml = helperFilledSquare(style);
        EXPECT_NE(xml.find("<FillPattern>" + std::to_string(c.pattern) + "</FillPattern>"), std::string::npos) << xml;
        auto outcome = importXML(xml);
        ASSERT_TRUE(outcome.portfolio) << xml;
        const auto& graphics = graphicsOf(outcome, 0);
        ASSERT_EQ(graphics.size(), 1u) << xml;
        auto fill = graphics.front()->fillStyle();
        ASSERT_TRUE(fill);
        EXPECT_TRUE(fill->draws());
        ASSERT_TRUE(fill->color().isPattern()) << xml;
        // The tile shows the line colour and the background (or nothing) between the lines.
        const auto& tile = fill->color().patternImage();
        ASSERT_TRUE(tile);
        bool sawLines = false, sawBackground = false;
        for (int y = 0; y < tile->pixelHeight(); ++y)
            for (int x = 0; x < tile->pixelWidth(); ++x) {
                const draw::Rgba8 px = tile->colorAt(x, y);
                if (px == lines) sawLines = true;
                if (c.solidBackground ? px == background : px.a == 0) sawBackground = true;
            }
        EXPECT_TRUE(sawLines);
        EXPECT_TRUE(sawBackground);
        // ... with its lines running the hatch's way.
        const HatchLook look = hatchLookOf(*tile, lines);
        EXPECT_EQ(look, c.look) << describe(look) << ", expected " << describe(c.look);
    }
}

// Every turned text object libvisio reads from a shared drawing keeps its
// angle in the helper's output.
TEST_F(VisioBinaryTest, HelperOutputCarriesLibvisiosTextAngles) {
    const fs::path file = fs::path(ZD_SHARED_FIXTURES) / "visio" / "Visio11PlanWithDimensions.vsd";
    if (!fs::exists(file)) GTEST_SKIP() << "no shared fixture " << file;
    if (!fs::exists("/usr/bin/vsd2raw")) GTEST_SKIP() << "vsd2raw (libvisio-tools) is missing";
    librevenge::RVNGFileStream input(file.c_str());
    std::string xml, reason;
    ASSERT_TRUE(convertVisioDocument(input, false, xml, reason)) << reason;
    std::multiset<long> ours, theirs;
    // The text shapes: each shape's transform cells, for those that hold text.
    for (std::size_t at = xml.find("<Shape "); at != std::string::npos;) {
        const std::size_t next = xml.find("<Shape ", at + 1);
        const std::string shape = xml.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next;
        if (shape.find("<Text>") == std::string::npos) continue;
        const std::string cells = shape.substr(0, shape.find("</XForm>"));
        const std::size_t a = cells.find("<Angle>");
        ours.insert(a == std::string::npos ? 0L : std::lround(std::stod(cells.substr(a + 7)) * 180 / M_PI));
    }
    const std::string raw = run("vsd2raw '" + file.string() + "' 2>/dev/null");
    const std::regex start(R"(startTextObject \(([^)]*)\))");
    const std::regex rotate(R"(librevenge:rotate: (-?[0-9.]+))");
    for (auto it = std::sregex_iterator(raw.begin(), raw.end(), start); it != std::sregex_iterator(); ++it) {
        const std::string props = (*it)[1];
        std::smatch r;
        theirs.insert(std::regex_search(props, r, rotate) ? std::lround(std::stod(r[1])) : 0L);
    }
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(std::count_if(theirs.begin(), theirs.end(), [](long v) { return v != 0; }), 12);
    EXPECT_EQ(ours, theirs);
}

namespace {

// Every graphic of the canvases, groups opened.
std::vector<const Graphic*> allGraphics(const std::vector<std::shared_ptr<ZDModel>>& models) {
    std::vector<const Graphic*> out;
    std::vector<std::shared_ptr<Graphic>> todo;
    for (const auto& m : models) todo.insert(todo.end(), m->graphics().begin(), m->graphics().end());
    while (!todo.empty()) {
        auto g = todo.back();
        todo.pop_back();
        out.push_back(g.get());
        if (g->isGroup())
            for (const auto& member : static_cast<const Group&>(*g).graphics()) todo.push_back(member);
    }
    return out;
}

}  // namespace

// Visio's hairline weights: every stroke a Visio import makes is drawn at
// least one point wide and keeps the weight it was given, on the XML road and
// on the binary one (libvisio's scaled widths of the plan drawings).
TEST_F(VisioBinaryTest, StrokesAreNeverDrawnThinnerThanOnePoint) {
    auto xml = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) +
                                  "<Line><LineWeight>0.00007</LineWeight><LinePattern>1</LinePattern></Line>" +
                                  polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>"));
    ASSERT_EQ(graphicsOf(xml, 0).size(), 1u);
    auto stroke = graphicsOf(xml, 0)[0]->strokeStyle();
    ASSERT_TRUE(stroke);
    EXPECT_TRUE(stroke->neverThinnerThanOnePoint());
    EXPECT_NEAR(stroke->lineWidth(), 0.00007 * 72, 1e-6);
    EXPECT_DOUBLE_EQ(stroke->drawnLineWidth(), 1.0);

    for (const char* name : {"Visio5PlanWithDimensions.vsd", "Visio11PlanWithDimensions.vsd"}) {
        SCOPED_TRACE(name);
        const fs::path file = fs::path(ZD_SHARED_FIXTURES) / "visio" / name;
        if (!fs::exists(file)) GTEST_SKIP() << "no shared fixture " << file;
        auto read = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(file.string(), fnd::TypeVisioDrawing);
        ASSERT_TRUE(read.ok()) << read.error().message();
        int strokes = 0, hairlines = 0;
        for (const Graphic* g : allGraphics(read.value()->models())) {
            auto s = g->strokeStyle();
            if (!s || !s->draws() || g->isGroup()) continue;
            ++strokes;
            EXPECT_TRUE(s->neverThinnerThanOnePoint()) << g->className();
            EXPECT_GE(s->drawnLineWidth(), 1.0);
            hairlines += s->lineWidth() < 0.1;
        }
        EXPECT_GT(strokes, 0);
        EXPECT_GE(hairlines, 5) << "the stored widths stay as imported";
    }
}

// A binary drawing's summary properties (both property sets, decoded by the
// set's code page) go with its converted XML as DocumentProperties, each
// under its own name, agreeing with libgsf; the drawing still opens.
TEST_F(VisioBinaryTest, SummaryPropertiesGoWithTheConvertedDrawing) {
    const fs::path folder = fs::path(ZD_SHARED_FIXTURES) / "visio";
    struct Case {
        const char* file;
        std::vector<std::string> elements;  // expected inside DocumentProperties
    } cases[] = {
        {"dwg.vsd", {"<Title>Title test</Title>", "<Creator>Mihai Varga</Creator>", "<Company>Company test</Company>",
                     "<Application>Microsoft Visio</Application>"}},
        {"fdo86729-ms1252.vsd", {"<Title>mytitle\u00e9\u00e1</Title>", "<Creator>vmiklos creator</Creator>",
                                 "<Company>mycompany</Company>"}},
        {"Visio5PlanWithDimensions.vsd", {"<Creator>z</Creator>"}},
    };
    for (const Case& c : cases) {
        const fs::path file = folder / c.file;
        if (!fs::exists(file)) GTEST_SKIP() << "no shared fixture " << file;
        auto xml = DPVisioBinaryConverter::visioXMLFromCompoundFileAtPath(file.string(), false);
        ASSERT_TRUE(xml.ok()) << c.file << ": " << xml.error().message();
        const std::size_t open = xml->find("<DocumentProperties>"), close = xml->find("</DocumentProperties>");
        ASSERT_NE(open, std::string::npos) << c.file;
        ASSERT_NE(close, std::string::npos) << c.file;
        EXPECT_LT(xml->find("<VisioDocument"), open) << "inside the root element";
        const std::string properties = xml->substr(open, close - open);
        for (const std::string& e : c.elements) EXPECT_NE(properties.find(e), std::string::npos) << c.file << ": " << e;
        EXPECT_EQ(properties.find("<Title></Title>"), std::string::npos) << "empty properties are left out";
        auto read = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(file.string(), fnd::TypeVisioDrawing);
        EXPECT_TRUE(read.ok()) << c.file;
    }
}
