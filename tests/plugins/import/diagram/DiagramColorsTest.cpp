// Diagram! colours: the archived colour list read by landmarks, colour
// indexes of symbols and lines, a package's "Colors.clr", and the index
// past the list's end that stops the import.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "plugins/import/diagram/DiagramReader/ZDColorListUnarchiver.h"
#include "plugins/import/diagram/DiagramReader/ZDDiagramFilter.h"

namespace fs = std::filesystem;

namespace {

// Builds colour archives byte by byte for the colour list reader, then imports short Diagram texts
// with a list set by hand or read from a package. A component is the byte 83 and the float's four
// bytes, lowest first, so 1.0 becomes 83 00 00 80 3f; rgba() and grey() put such components after
// a type header, and colourList() sets the class and key names before them. The filter tests give
// the filter its model before importing and then look graphics up in things() by record number.
std::string component(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    std::string out("\x83");
    for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xff);
    return out;
}
// The literal is in pieces because a hex escape swallows the hex digits after it: \x01 followed
// directly by c would be one escape, and so would \x04 followed by f. With a 10-byte header and
// four components of 5 bytes, a colour takes 30 bytes.
std::string rgba(float r, float g, float b, float a) {
    return std::string("\x84\x01" "c\x01\x84\x04" "ffff", 10) + component(r) + component(g) + component(b) + component(a);
}
// Differs from rgba() in the byte after c, 3 instead of 1, and in having two components, which
// makes the header 8 bytes long.
std::string grey(float w, float a) { return std::string("\x84\x01" "c\x03\x84\x02" "ff", 8) + component(w) + component(a); }

// An archived list in the typed-stream form: the class, the keys, then the colours.
std::string colourList(const std::string& colours) {
    // The length 48 is given because this literal holds zero bytes, at which a plain C string
    // would end. Change it together with the text. The two keys stay the same whatever colours
    // follow, so the counts expected below come from the colour bytes.
    return std::string("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x0bNSColorList\x00\x84\x84\x08NSObject\x00\x85", 48) +
           "\x84\x01+\x03Red\x84\x01+\x04Grey" + "\x84\x84\x84\x07NSColor\x00\x85" + colours;
}

}  // namespace

TEST(ZDColorListUnarchiver, ListsTable) {
    // The case cut short keeps 14 bytes of the second colour: its 10-byte header and four of the
    // five bytes of its first component. One whole colour is left before the cut.
    struct Case {
        std::string bytes;
        // No value means that no list was found at all, while 0 means a list that was found but
        // gave no colour.
        std::optional<std::size_t> count;
    } cases[] = {
        {colourList(rgba(1, 0, 0, 1) + grey(0.5f, 1)), 2},
        {colourList(""), 0},
        {"no list here" + rgba(1, 0, 0, 1), std::nullopt},
        {"", std::nullopt},
        // A component cut short ends the list before that colour.
        {colourList(rgba(1, 0, 0, 1) + rgba(0, 1, 0, 1)).substr(0, colourList(rgba(1, 0, 0, 1)).size() + 14), 1},
        // Not finite: the list ends there.
        {colourList(rgba(NAN, 0, 0, 1) + rgba(0, 0, 1, 1)), 0},
        // Integers are components too (clamped to 0..1).
        {colourList(std::string("\x84\x04" "ffff\x01\x00\x05\x01", 10)), 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto colours = ZDColorListUnarchiver(cases[i].bytes).attemptToReadColors();
        ASSERT_EQ(colours.has_value(), cases[i].count.has_value()) << i;
        if (colours) {
            EXPECT_EQ(colours->size(), *cases[i].count) << i;
        }
    }
    // Green is the second of four components and the grey's alpha the second of two. The white of
    // 0.25 differs from the alpha of 0.5, so swapping them would show.
    auto two = ZDColorListUnarchiver(colourList(rgba(1, 0.5f, 0, 1) + grey(0.25f, 0.5f))).attemptToReadColors();
    ASSERT_TRUE(two && two->size() == 2);
    EXPECT_NEAR((*two)[0].green(), 0.5, 1e-6);
    EXPECT_NEAR((*two)[1].alpha(), 0.5, 1e-6);
}

TEST(DiagramColours, IndexesColourSymbolsAndLinesAndStopPastTheEnd) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    auto canvas = portfolio->addModelAtIndex(0, nullptr);
    ZDDiagramFilter filter;
    filter.setModel(canvas);
    // Indexes count from 0: 0 is red and 1 is blue, and each colour is told below by a single
    // component.
    filter.setColorList(std::vector<draw::Color>{draw::Color::calibratedRGB(1, 0, 0), draw::Color::calibratedRGB(0, 0, 1)});
    ASSERT_TRUE(filter.importText("symbol 1\n\tlocation 0 0\n\tsize 20 20\n\tfilled\n\tfillColor colorIndex 1\n"
                                  "\tframeColor colorIndex 0\n\tshadowColor colorIndex 1\nend\n"
                                  "symbol 2\n\tlocation 50 0\n\tsize 20 20\n\tfillColor red\nend\n"
                                  "line 3\n\tfrom 1\n\tto 2\n\tframeColor colorIndex 1\nend\n",
                                  "/nonexistent"));
    auto* s = dynamic_cast<ShapedGraphic*>(filter.things().at(1).graphic.get());
    ASSERT_TRUE(s && s->fillStyle() && s->strokeStyle() && s->shadowStyle());
    EXPECT_EQ(s->fillStyle()->color().blue(), 1);
    EXPECT_EQ(s->strokeStyle()->color().red(), 1);
    EXPECT_EQ(s->shadowStyle()->color().blue(), 1);
    auto* plain = filter.things().at(2).graphic.get();
    // A colour word in place of colorIndex must not turn the fill red; having no fill style at all
    // passes too.
    EXPECT_FALSE(plain->fillStyle() && plain->fillStyle()->color().red() == 1 && plain->fillStyle()->color().green() == 0);
    auto* line = filter.things().at(3).graphic.get();
    ASSERT_TRUE(line->strokeStyle());
    EXPECT_EQ(line->strokeStyle()->color().blue(), 1);

    // Past the list's end: the conversion error, what came before it stays.
    ZDDiagramFilter past;
    auto other = portfolio->addModelAtIndex(1, nullptr);
    past.setModel(other);
    past.setColorList(std::vector<draw::Color>{draw::Color::blackColor(), draw::Color::whiteColor()});
    // Two colours allow the indexes 0 and 1, so 3 stops the import inside symbol 2, and symbol 1
    // alone is left in things().
    auto status = past.importText("symbol 1\n\tsize 5 5\nend\nsymbol 2\n\tfillColor colorIndex 3\nend\n", "/nonexistent");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().localizedDescription, "Cannot convert Diagram! file");
    EXPECT_EQ(past.things().size(), 1u);
    // Without a colour list colours are ignored.
    ZDDiagramFilter none;
    none.setModel(other);
    EXPECT_TRUE(none.importText("symbol 7\n\tfillColor colorIndex 3\nend\n", "/nonexistent"));
}

TEST(DiagramColours, APackagesColourListIsRead) {
    // The process id keeps the folders of test runs going on at the same time apart.
    fs::path package = fs::temp_directory_path() / ("zd-diagram-" + std::to_string(::getpid()) + ".diagram2");
    fs::create_directories(package);
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the filter reads them.
    std::ofstream(package / "DiagramText", std::ios::binary) << "symbol 1\n\tsize 9 9\n\tfilled\n\tfillColor colorIndex 1\nend\n";
    std::ofstream(package / "Colors.clr", std::ios::binary) << colourList(rgba(1, 0, 0, 1) + rgba(0, 1, 0, 1));
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDDiagramFilter filter;
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    filter.setFileType(Diagram2DocumentType);
    auto status = filter.readFromLocation(package.string(), nullptr);
    // Removed before the checks, because a failed ASSERT leaves the test at once and would leave
    // the folder behind.
    fs::remove_all(package);
    ASSERT_TRUE(status) << status.error().localizedDescription;
    auto* s = filter.things().at(1).graphic.get();
    ASSERT_TRUE(s->fillStyle());
    EXPECT_EQ(s->fillStyle()->color().green(), 1);
}
