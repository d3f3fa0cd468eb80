// The HTML image map: area shapes, links handed down by groups, jumps to
// canvases, hidden layers, truncated coordinates, and the HTML read back by
// xmllint.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "DocumentModel.subproj/ZDImageMapFilter.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

// Gives each test a fresh portfolio with at least two canvases and its own filter. Tests build
// loose graphics with shape, turn them into text with map, and compare what body leaves.
class ImageMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        portfolio = std::make_shared<ZDPortfolio>();
        while (portfolio->models().size() < 2) portfolio->addModelWithUndoManager(nullptr);
        // The titles become file names in links to canvases, so they hold characters that need
        // converting: the space comes out as %20 and the slash as a hyphen.
        portfolio->models()[0]->setSheetTitle("First Sheet", nullptr);
        portfolio->models()[1]->setSheetTitle("Second/2", nullptr);
        filter.setHTMLExtension("html");
    }
    ZDModel& canvas(int i) { return *portfolio->models()[static_cast<std::size_t>(i)]; }
    std::shared_ptr<Graphic> shape(const char* name, draw::Rect r, const char* url = nullptr) {
        auto g = ShapedGraphic::graphicWithShapeName(name, r);
        if (url) g->setLink(Link::linkWithURLString(url), nullptr);
        return g;
    }
    // The region's origin is taken off the coordinates, so with the default a shape at (10, 20)
    // starts at 0,0 in the map.
    std::string map(const std::vector<std::shared_ptr<Graphic>>& graphics, int model = 0,
                    draw::Rect region = {10, 20, 500, 500}) {
        return filter.mapText(graphics, canvas(model), region, 1, 1);
    }
    // Checks and strips the map's opening and closing lines, leaving one line for each area, or an
    // empty string when none was written.
    static std::string body(const std::string& m) {
        const std::string start = "<map name=\"DravelExport\">\n", end = "</map>\n";
        EXPECT_EQ(m.substr(0, start.size()), start);
        EXPECT_EQ(m.substr(m.size() - end.size()), end);
        return m.substr(start.size(), m.size() - start.size() - end.size());
    }
    std::shared_ptr<ZDPortfolio> portfolio;
    ZDImageMapFilter filter;
};

}  // namespace

TEST_F(ImageMapTest, GraphicsWithoutLinksGiveAnEmptyMap) {
    EXPECT_EQ(map({shape("Rectangle", {10, 20, 100, 50})}), "<map name=\"DravelExport\">\n</map>\n");
}

// A rect lists left, top, right and bottom; a circle lists centre and radius, so the one centred
// on (30, 40) gives 20,20,20 once the origin is taken off. Truncation works on each edge by
// itself: the bottom is 29.5 - 20 = 9.5 and gives 9, although the top gives 0 and the height is
// 10. In the last case the factor is 2 * 1.5 = 3, so the right edge 110 becomes 330, and the 1 by
// 1 region does not clip it.
TEST_F(ImageMapTest, RectanglesCirclesAndPolygons) {
    EXPECT_EQ(body(map({shape("Rectangle", {10, 20, 100, 50}, "https://ex.org/a b")})),
              "\t<area shape=rect coords=\"0,0,100,50\" href=\"https://ex.org/a%20b\">\n");
    EXPECT_EQ(body(map({shape("Circle", {10, 20, 40, 40}, "https://ex.org")})),
              "\t<area shape=circle coords=\"20,20,20\" href=\"https://ex.org\">\n");
    // A stretched circle and a rotated rectangle are outlines.
    EXPECT_EQ(body(map({shape("Circle", {10, 20, 40, 20}, "https://ex.org")})).rfind("\t<area shape=poly coords=\"", 0), 0u);
    auto turned = shape("Rectangle", {10, 20, 100, 50}, "https://ex.org");
    turned->setRotation(30, nullptr);
    const std::string poly = body(map({turned}));
    ASSERT_EQ(poly.rfind("\t<area shape=poly coords=\"", 0), 0u) << poly;
    // 26 is the length of the text up to and including the opening quote, so this takes the list
    // between the quotes.
    const std::string coords = poly.substr(26, poly.find('"', 26) - 26);
    // n points are 2n numbers and 2n - 1 commas: 7 for four corners, 9 with a closing point.
    const long commas = std::count(coords.begin(), coords.end(), ',');
    EXPECT_GE(commas, 7);  // four corners at least
    EXPECT_LE(commas, 9);  // and the closing point when it differs
    // Truncated, not rounded: 12.9 is 12 and -0.5 is 0.
    EXPECT_EQ(body(map({shape("Rectangle", {22.9, 19.5, 10, 10}, "https://ex.org")})),
              "\t<area shape=rect coords=\"12,0,22,9\" href=\"https://ex.org\">\n");
    // Pixels per point and scale multiply.
    EXPECT_EQ(filter.mapText({shape("Rectangle", {10, 20, 100, 50}, "https://ex.org")}, canvas(0), {0, 0, 1, 1}, 2, 1.5),
              "<map name=\"DravelExport\">\n\t<area shape=rect coords=\"30,60,330,210\" href=\"https://ex.org\">\n</map>\n");
}

TEST_F(ImageMapTest, GroupsHandTheirLinkToMembersWithoutOne) {
    auto circle = shape("Circle", {10, 20, 40, 40});
    auto triangle = shape("Diamond", {60, 20, 40, 40});
    auto own = shape("Rectangle", {110, 20, 40, 40}, "https://own.example");
    auto group = Group::groupWithGraphics({circle, triangle, own});
    group->setLink(Link::linkWithURLString("https://group.example"), nullptr);
    const std::string m = body(map({group}));
    // Seven characters stand between the tab and the shape attribute, both included and excluded
    // in that order. If the circle were missing, the right side would wrap around to 6 and differ
    // from npos, so the check would still fail.
    EXPECT_EQ(m.find("shape=circle"), m.find("\t<area shape=circle") + 7);
    EXPECT_NE(m.find("shape=poly"), std::string::npos);
    EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), 3);
    EXPECT_NE(m.find("coords=\"100,0,140,40\" href=\"https://own.example\""), std::string::npos) << m;
    // The circle and the diamond take the group's link; the group writes no area of its own.
    int uses = 0;
    for (auto at = m.find("https://group.example"); at != std::string::npos; at = m.find("https://group.example", at + 1))
        ++uses;
    EXPECT_EQ(uses, 2);
}

TEST_F(ImageMapTest, JumpsToCanvasesAndHiddenLayers) {
    auto next = shape("Rectangle", {10, 20, 10, 10});
    // The target depends on the canvas passed to mapText, so the same graphic leads to the second
    // canvas from the first and nowhere from the second.
    next->setLink(Link::linkWithDocumentJump(DocumentJump::nextModelJump()), nullptr);
    auto to = shape("Rectangle", {10, 20, 10, 10});
    to->setLink(Link::linkWithDocumentJump(DocumentJump::jumpWithModel(&canvas(0))), nullptr);
    EXPECT_EQ(body(map({next})), "\t<area shape=rect coords=\"0,0,10,10\" href=\"Second-2.html\">\n");
    // From the last canvas the next one does not exist: no area (no wrap-around).
    EXPECT_EQ(body(map({next}, 1)), "");
    EXPECT_EQ(body(map({to}, 1)), "\t<area shape=rect coords=\"0,0,10,10\" href=\"First%20Sheet.html\">\n");
    // A graphic on a hidden layer writes nothing, linked or not.
    auto hidden = shape("Rectangle", {10, 20, 10, 10}, "https://ex.org");
    // It has to be on the canvas for the layer to hide it; the graphics above were never added to
    // one and are still written.
    canvas(0).addGraphic(hidden, nullptr);
    canvas(0).layers().front()->setIsVisible(false, nullptr);
    EXPECT_EQ(body(map({hidden})), "");
}

TEST_F(ImageMapTest, TheMapAloneIsASCIIAndTheHTMLReadsBack) {
    auto g = shape("Rectangle", {10, 20, 100, 50}, "https://ex.org/é");
    // The é makes the map non-ASCII, so no data is given at all, while the full HTML below accepts
    // the same graphic.
    EXPECT_FALSE(filter.imageMapRepresentation({g}, canvas(0), {10, 20, 500, 500}, 1, 1));
    auto ascii = shape("Rectangle", {10, 20, 100, 50}, "https://ex.org/a");
    EXPECT_TRUE(filter.imageMapRepresentation({ascii}, canvas(0), {10, 20, 500, 500}, 1, 1));
    const fnd::Bytes html = filter.HTMLRepresentation({g}, canvas(0), "My Plan.png", {10, 20, 500, 500}, 1, 1);
    const std::string text(html.begin(), html.end());
    EXPECT_NE(text.find("<img border=0 src=\"My%20Plan.png\" usemap=\"#DravelExport\">\n"), std::string::npos);
    FILE* which = popen("command -v xmllint", "r");
    char buf[256] = {};
    const bool have = which && fgets(buf, sizeof buf, which);
    if (which) pclose(which);
    if (!have) GTEST_SKIP() << "xmllint is not installed";
    const std::string path = ::testing::TempDir() + "map.html";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before xmllint opens it.
    std::ofstream(path, std::ios::binary) << text;
    // Error messages are merged into the output and the exit code is appended, so a message or a
    // non-zero code breaks the exact comparison below.
    FILE* p = popen(("xmllint --html --noout '" + path + "' 2>&1; echo rc=$?").c_str(), "r");
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    EXPECT_EQ(out, "rc=0\n");
}

// A line writes no area; each of its labels does, with the line's link
// unless it has its own (then it is written once, with its own).
TEST_F(ImageMapTest, LineLabelsTakeTheLinesLink) {
    struct Case {
        const char* lineURL;
        const char* labelURL;
        int areas;
        const char* href;
    } cases[] = {
        {"https://line.example", nullptr, 1, "https://line.example"},
        {"https://line.example", "https://label.example", 1, "https://label.example"},
        {nullptr, nullptr, 0, nullptr},
        {nullptr, "https://label.example", 1, "https://label.example"},
    };
    for (const Case& c : cases) {
        auto line = LineGraphic::lineWithPoints({{20, 60}, {300, 60}});
        if (c.lineURL) line->setLink(Link::linkWithURLString(c.lineURL), nullptr);
        auto label = shape("Rectangle", {0, 0, 30, 12}, c.labelURL);
        canvas(0).layers()[0]->addGraphics({label, line}, nullptr);
        label->setLabelConnection(line->createConnectionAtPoint({160, 60}, -1), nullptr);
        // The label is passed by itself and is also reachable through the line, so a second area
        // for it would show in the count.
        const std::string m = body(map({label, line}));
        EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), c.areas) << m;
        if (c.href) {
            EXPECT_NE(m.find(std::string("href=\"") + c.href + "\""), std::string::npos) << m;
        }
        // Clears the layer for the next case; the local shared pointers keep both graphics alive
        // until the end of the pass.
        canvas(0).layers()[0]->removeGraphics({label.get(), line.get()}, nullptr);
    }
}
