// The SVG exporter: its scopes, its three inclusion flags, and the files
// read back by other programs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "DravelSVG/SVGExporter.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"

namespace fs = std::filesystem;

namespace {

// Exports small canvases to SVG in memory and checks file names, sizes and colours in the
// resulting text. SVGExporter::make takes a scope (whole canvases, graphics of a canvas, or
// artboards) and the flags for backgrounds, non-printing layers and metadata; with nothing to draw
// it gives no exporter. exportFileWrapper then yields either one file or a folder with a child for
// each drawing, which text() and svgSize() turn into values to compare. The last test writes real
// files and has other programs read them.
std::shared_ptr<ZDModel> canvas(const std::string& title, draw::Size size = {300, 200}) {
    auto m = ZDModel::create();
    m->setSheetTitle(title, nullptr);
    // Turned off before the size is set, so that 300 by 200 is taken as a size in points and not
    // as a number of pages.
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize(size, nullptr);
    return m;
}

// A wrapper without contents, as for a folder, gives an empty string, so a wrong kind of result
// fails the later checks instead of being dereferenced.
std::string text(const SVGFileWrapper& file) {
    return file.contents ? std::string(file.contents->begin(), file.contents->end()) : std::string();
}

// The root element's width and height (points).
std::pair<double, double> svgSize(const std::string& svg) {
    std::smatch w, h;
    // The search stays within the opening svg tag because it cannot pass a ">". The unit is
    // optional, so "300" and "300pt" both give 300 in the first group.
    std::regex_search(svg, w, std::regex("<svg[^>]*width=\"([0-9.]+)(pt)?\""));
    std::regex_search(svg, h, std::regex("<svg[^>]*height=\"([0-9.]+)(pt)?\""));
    // A missing attribute becomes -1, which no expected size equals.
    return {w.empty() ? -1 : std::stod(w[1]), h.empty() ? -1 : std::stod(h[1])};
}

// Asks the shell whether it can find the program; "command -v" exits with 0 when it does.
bool have(const char* program) { return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0; }

// Output is thrown away, so only the exit status tells the result: 0 means the program accepted
// its input.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

}  // namespace

TEST(SVGExporter, EachScopeGivesItsDrawings) {
    auto plan = canvas("Plan");
    plan->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 120, 80}), nullptr);
    // This title has a slash and the next canvas repeats "Plan", the two cases in which a title
    // cannot serve as a file name unchanged.
    auto site = canvas("Site/North", {400, 250});
    auto copy = canvas("Plan");

    // One canvas: one file of its size.
    auto one = SVGExporter::make(SVGExporter::WholeCanvases{{plan}}, true, false, false);
    ASSERT_TRUE(one);
    auto file = one->exportFileWrapper();
    ASSERT_TRUE(file.ok());
    EXPECT_FALSE(file->isDirectory());
    // The file is named after the canvas title with the extension added.
    EXPECT_EQ(file->preferredFilename, "Plan.svg");
    EXPECT_EQ(svgSize(text(*file)), (std::pair<double, double>{300, 200}));

    // Several: a folder, one file each, "/" as ":", equal titles numbered.
    auto three = SVGExporter::make(SVGExporter::WholeCanvases{{plan, site, copy}}, true, false, false);
    ASSERT_TRUE(three);
    auto folder = three->exportFileWrapper();
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(folder->isDirectory());
    ASSERT_EQ(folder->children.size(), 3u);
    // The first canvas called "Plan" keeps the plain name and the later one is numbered. The
    // children stay in the order in which the canvases were given, which the index checks rely on.
    EXPECT_EQ(folder->children[0].preferredFilename, "Plan.svg");
    EXPECT_EQ(folder->children[1].preferredFilename, "Site:North.svg");
    EXPECT_EQ(folder->children[2].preferredFilename, "Plan 2.svg");
    EXPECT_EQ(svgSize(text(folder->children[1])), (std::pair<double, double>{400, 250}));

    // Graphics: their drawing bounds in whole points, grown by the margin on each side.
    auto sizeWithMargin = [&](double margin) {
        // Only the first graphic is in the scope, so the size comes from that rectangle and not
        // from the 300 by 200 canvas.
        auto some = SVGExporter::make(SVGExporter::GraphicsOfCanvas{plan, {plan->graphics().front()}, margin}, true,
                                      false, false);
        EXPECT_TRUE(some);
        // Without an exporter the pair is -1 by -1, so a failure shows up in the comparisons and
        // no null pointer is followed.
        return some ? svgSize(text(*some->exportFileWrapper())) : std::pair<double, double>{-1, -1};
    };
    const auto bare = sizeWithMargin(0);
    // The frame is 120 wide, but what is drawn may reach a little past it, so a range is checked
    // instead of an exact width.
    EXPECT_GE(bare.first, 120);
    EXPECT_LT(bare.first, 130);
    // The margin is added on both sides: 10 points make the drawing 20 wider and 20 higher.
    EXPECT_EQ(sizeWithMargin(10), (std::pair<double, double>{bare.first + 20, bare.second + 20}));
    // A negative or endless margin counts as none.
    EXPECT_EQ(sizeWithMargin(-5), bare);
    // NaN needs a case of its own because each ordered comparison with it is false, so a test for
    // "less than zero" would not catch it.
    EXPECT_EQ(sizeWithMargin(std::nan("")), bare);

    // Nothing to draw: no exporter.
    EXPECT_FALSE(SVGExporter::make(SVGExporter::WholeCanvases{{}}, true, false, false));
    EXPECT_FALSE(SVGExporter::make(SVGExporter::GraphicsOfCanvas{plan, {}, 0}, true, false, false));
    // The canvas has a rectangle but no artboard layer, so this scope is empty even though the
    // canvas is not.
    EXPECT_FALSE(SVGExporter::make(SVGExporter::ArtboardsOfCanvases{{plan}}, true, false, false));
}

TEST(SVGExporter, ArtboardsAreDrawingsOfTheirOwn) {
    auto plan = canvas("Plan");
    auto boards = plan->addLayerAtCombinedIndex(0, nullptr);
    // Once the layer is an artboard layer, the graphics in it are the artboards. Both rectangles
    // below are added with index 0, the position at which this layer was inserted.
    plan->convertLayerToArtboard(boards.get(), true, nullptr);
    auto left = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 150, 100});
    left->setGraphicName("Left", nullptr);
    plan->addGraphic(left, 0, nullptr);
    // Left without a name on purpose, which is why its file gets the general name "Artboard.svg".
    plan->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {150, 100, 100, 80}), 0, nullptr);
    auto exporter = SVGExporter::make(SVGExporter::ArtboardsOfCanvases{{plan}}, true, false, false);
    ASSERT_TRUE(exporter);
    EXPECT_EQ(exporter->fileNames(), (std::vector<std::string>{"Left.svg", "Artboard.svg"}));
    auto folder = exporter->exportFileWrapper();
    ASSERT_TRUE(folder.ok());
    ASSERT_EQ(folder->children.size(), 2u);
    // An artboard's drawing has exactly the size of its frame, 150 by 100, unlike the graphics
    // scope above, where the drawing bounds may be larger.
    EXPECT_EQ(svgSize(text(folder->children[0])), (std::pair<double, double>{150, 100}));
    EXPECT_EQ(svgSize(text(folder->children[1])), (std::pair<double, double>{100, 80}));
}

TEST(SVGExporter, TheFlagsSayWhatGoesIn) {
    // The ampersand and the angle brackets would break the XML if the title were written
    // unescaped.
    auto plan = canvas("Plan & <Co>");
    // Each flag has its own sign to look for in the output: red for the background, blue for the
    // layer that does not print, and a metadata element.
    plan->setBackgroundColor(draw::Color::calibratedRGB(1, 0, 0, 1), nullptr);
    auto hidden = plan->addLayerAtCombinedIndex(0, nullptr);
    hidden->setIsPrintable(false, nullptr);
    auto note = ShapedGraphic::graphicWithShapeName("Circle", {200, 120, 40, 40});
    note->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1, 1)), nullptr);
    plan->addGraphic(note, 0, nullptr);
    // Each flag is on in two rows and off in two, so the checks below prove both that a part goes
    // in and that it stays out.
    struct Case {
        bool backgrounds, nonPrinting, metadata;
    } cases[] = {{true, true, true}, {false, false, false}, {true, false, true}, {false, true, false}};
    for (const Case& c : cases) {
        SVGExporter::Metadata meta{"Drawing", "ZorvDravel", "2026-12-28"};
        auto exporter = SVGExporter::make(SVGExporter::WholeCanvases{{plan}}, c.backgrounds, c.nonPrinting, c.metadata, meta);
        ASSERT_TRUE(exporter);
        const std::string svg = text(*exporter->exportFileWrapper());
        // Names the row by its flags, for example "101" for backgrounds and metadata without
        // non-printing layers.
        const std::string label = std::to_string(c.backgrounds) + std::to_string(c.nonPrinting) + std::to_string(c.metadata);
        // The colour may be written with or without spaces after the commas, so both spellings
        // count. Comparing the result with the flag covers presence and absence in one check.
        EXPECT_EQ(svg.find("rgb(100%, 0%, 0%)") != std::string::npos || svg.find("rgb(100%,0%,0%)") != std::string::npos,
                  c.backgrounds) << label;
        // Blue is the last component here, so the red background's "100%, 0%, 0%" cannot match by
        // mistake.
        EXPECT_EQ(svg.find("0%, 0%, 100%") != std::string::npos || svg.find("0%,0%,100%") != std::string::npos,
                  c.nonPrinting) << label;
        EXPECT_EQ(svg.find("<metadata>") != std::string::npos, c.metadata) << label;
        if (c.metadata) {
            EXPECT_NE(svg.find("<title>Plan &amp; &lt;Co&gt;</title>"), std::string::npos) << label;
            EXPECT_NE(svg.find("<dc:creator>ZorvDravel</dc:creator>"), std::string::npos) << label;
        }
    }
}

TEST(SVGExporter, TheDrawingIsTheCanvasAsItWasWhenMade) {
    auto plan = canvas("Plan");
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 120, 80});
    plan->addGraphic(box, nullptr);
    auto exporter = SVGExporter::make(SVGExporter::WholeCanvases{{plan}}, false, false, false);
    ASSERT_TRUE(exporter);
    // Exported once before the changes, as the measure for the second export from the same
    // exporter.
    const std::string before = text(*exporter->exportFileWrapper());
    // Changed and then gone: the exporter still draws the snapshot.
    box->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 1, 0, 1)), nullptr);
    // After the removal and the two resets the test holds no reference to the box or the canvas,
    // so the second export has to come from what the exporter keeps itself.
    plan->removeGraphics({box.get()}, nullptr);
    box.reset();
    plan.reset();
    // The same drawing (cairo numbers each surface it makes).
    const std::regex surface("surface[0-9]+");
    // Two exports of the same drawing may differ in these running numbers. With "surface12" and
    // "surface27" both cut to "surface", the rest must be equal character for character.
    EXPECT_EQ(std::regex_replace(text(*exporter->exportFileWrapper()), surface, "surface"),
              std::regex_replace(before, surface, "surface"));
}

TEST(SVGExporter, OtherProgramsReadTheFiles) {
    // Both programs are needed, so the test is skipped, not failed, on a machine that lacks one of
    // them.
    if (!have("rsvg-convert") || !have("xmllint")) GTEST_SKIP() << "rsvg-convert or xmllint is not installed";
    auto plan = canvas("Plan");
    plan->setBackgroundColor(draw::Color::calibratedRGB(1, 1, 0.8, 1), nullptr);
    plan->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 120, 80}), nullptr);
    plan->addGraphic(ShapedGraphic::graphicWithShapeName("Circle", {150, 60, 50, 50}), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("zd-svgexport-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Runs both ways because metadata puts extra elements and the quoted title into the file,
    // which has to stay well-formed. The date is empty here.
    for (bool metadata : {false, true}) {
        auto exporter = SVGExporter::make(SVGExporter::WholeCanvases{{plan}}, true, false, metadata,
                                          SVGExporter::Metadata{"A \"quoted\" title", "ZorvDravel", ""});
        ASSERT_TRUE(exporter);
        const fs::path file = dir / (metadata ? "with.svg" : "without.svg");
        {
            const std::string svg = text(*exporter->exportFileWrapper());
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before the other programs open it.
            std::ofstream(file, std::ios::binary) << svg;
        }
        // The single quotes keep the shell from splitting the path. With --noout xmllint only
        // parses, so its status says whether the XML is well-formed.
        EXPECT_EQ(run("xmllint --noout '" + file.string() + "'"), 0) << file;
        const fs::path png = dir / "out.png";
        EXPECT_EQ(run("rsvg-convert -f png -o '" + png.string() + "' '" + file.string() + "'"), 0) << file;
        // A size above 100 bytes shows that an image was really written, not just an empty file
        // created.
        EXPECT_GT(fs::file_size(png), 100u) << file;
    }
    fs::remove_all(dir);
}
