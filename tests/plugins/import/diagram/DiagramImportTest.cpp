// The Diagram! import: DiagramText records as shapes, lines and groups in
// layer order, the rich-text values, and the archived-bitmap reader's
// landmarks, encodings and bounds.

#include <gtest/gtest.h>

#include <cmath>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Log.h"
#include "plugins/import/diagram/DiagramReader/ZDDiagramFilter.h"
#include "plugins/import/diagram/DiagramReader/ZDImageUnarchiver.h"

namespace {

// Every test starts from an empty canvas with the member filter bound to it. Some tests call SetUp
// again by hand to get another empty canvas; that rebinds the member filter alone, so a filter
// made inside a test needs its own setModel call afterwards.
class DiagramImport : public ::testing::Test {
protected:
    void SetUp() override {
        portfolio = std::make_shared<ZDPortfolio>();
        canvas = portfolio->addModelAtIndex(0, nullptr);
        filter.setModel(canvas);
    }
    // Reads the first layer, where these tests expect the imported graphics, and returns a copy of
    // the list, which stays valid when a later SetUp replaces the canvas.
    std::vector<std::shared_ptr<Graphic>> graphics() const { return canvas->layers()[0]->graphics(); }
    // Looks a graphic up by the number its record carries in the text, not by its layer or its
    // place in the list. The result is a borrowed pointer, null for a number that is not
    // registered. It reads the member filter, so tests with a local filter search that filter's
    // things() themselves.
    Graphic* thing(unsigned long long n) const {
        auto it = filter.things().find(n);
        return it == filter.things().end() ? nullptr : it->second.graphic.get();
    }
    std::shared_ptr<ZDPortfolio> portfolio;
    std::shared_ptr<ZDModel> canvas;
    ZDDiagramFilter filter;
};

TEST_F(DiagramImport, SymbolsAndTheirAttributes) {
    ASSERT_TRUE(filter.importText("# a comment\n\nsymbol 1\n"
                                  "\tshape \"Horizontal Triangle\"\n\tlocation 10 20\n\tsize 100 50\n\tlineWidth 0\n"
                                  "\tframed\n\tflippedHorizontally\n\tlocked\n\tlayer 5\n"
                                  "\trtfText {\\rtf1\\ansi {\\b Bold\\}} text}\n"
                                  "\tunknownWord whatever\nend\n"
                                  "symbol 2\n\tshape \"Parallelogram\"\n\tlayer 2\n\tfilled\n\trotationAngle 30\nend\n"
                                  "symbol 3\n\tshape \"No Such Shape\"\n\tlayer 9\nend\n",
                                  "/nowhere"));
    // A dynamic_cast of null gives null, so the assertion below catches both a missing record and
    // a graphic of the wrong class before anything is dereferenced.
    auto* s = dynamic_cast<ShapedGraphic*>(thing(1));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->shape()->shapeName(), "HorizontalTriangle");
    EXPECT_FALSE(s->flippedHorizontally());  // once by its name, once more by the attribute
    // Record 2 has no flip attribute, so this flip comes from the name "Parallelogram" alone.
    EXPECT_TRUE(dynamic_cast<ShapedGraphic*>(thing(2))->flippedHorizontally());
    // A shape name that is not known falls back to a rectangle instead of dropping the record.
    EXPECT_EQ(dynamic_cast<ShapedGraphic*>(thing(3))->shape()->shapeName(), "Rectangle");
    // The record says lineWidth 0, which is imported as a thin line of 0.5.
    EXPECT_EQ(s->strokeStyle()->lineWidth(), 0.5);
    // Adding 360 before fmod accepts either form of the angle: -30 gives 330, and 330 gives 690,
    // which also reduces to 330.
    EXPECT_DOUBLE_EQ(std::fmod(thing(2)->rotation() + 360, 360), 330);  // turned by -30
    EXPECT_TRUE(s->isLocked());
    EXPECT_TRUE(s->strokeStyle()->draws());
    EXPECT_FALSE(s->fillStyle()->draws());
    // The escaped brace is a character of the text and does not close the bold group, so the value
    // runs on to the outer brace.
    EXPECT_EQ(s->textArea()->string(), "Bold} text");
    // Ordered by layer number: 2, 5, 9.
    auto list = graphics();
    ASSERT_EQ(list.size(), 3u);
    // The unique IDs here equal the layer numbers, not the record numbers: the records were
    // written with layers 5, 2 and 9 and come out sorted.
    EXPECT_EQ(list[0]->uniqueID(), 2);
    EXPECT_EQ(list[1]->uniqueID(), 5);
    EXPECT_EQ(list[2]->uniqueID(), 9);
}

TEST_F(DiagramImport, LinesThroughVerticesBetweenSymbols) {
    ASSERT_TRUE(filter.importText("symbol 1\n\tlocation 0 0\n\tsize 20 20\nend\n"
                                  "symbol 2\n\tlocation 200 0\n\tsize 20 20\nend\n"
                                  "vertex 3\n\tlocation 100 50\nend\n"
                                  "symbol 4\n\tdefault\n\tlocation 0 0\nend\n"
                                  "line 5\n\tfrom 1\n\tto 2\n\t7\n\t3\n\t99\n\theadType arrow\n\tlineType dash\n\tcurved\n"
                                  "\trtfText {\\rtf1 label}\n\tlabelPosition 0.25\nend\n"
                                  "line 6\n\tfrom 4\n\tto 2\nend\n",
                                  "/nowhere"));
    auto* line = dynamic_cast<LineGraphic*>(thing(5));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->tailGraphic(), thing(1));
    EXPECT_EQ(line->headGraphic(), thing(2));
    // The points are the tail at symbol 1, vertex 3 and the head at symbol 2. Of the path numbers
    // 7, 3 and 99, just the 3 names a vertex.
    ASSERT_EQ(line->points().size(), 3u);  // the vertex from the path (the first number and an unknown one add nothing)
    EXPECT_EQ(line->points()[1], (draw::Point{100, 50}));
    EXPECT_EQ(line->strokeStyle()->linePattern(), 1);
    EXPECT_EQ(line->lineType(), 1);
    ASSERT_TRUE(line->strokeStyle()->headArrow());
    EXPECT_EQ(line->strokeStyle()->headArrow()->type(), 1);
    std::vector<Graphic*> labels;
    line->addLabelGraphics(labels);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(dynamic_cast<SolidGraphic*>(labels[0])->textArea()->string(), "label");
    // A default record is not registered: the line naming it starts at the origin, unattached.
    EXPECT_FALSE(filter.things().count(4));
    // Record 6 still becomes a line although its "from" names nothing registered; its other end
    // goes to symbol 2 as usual.
    auto* other = dynamic_cast<LineGraphic*>(thing(6));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->tailGraphic(), nullptr);
    EXPECT_EQ(other->points().front(), (draw::Point{0, 0}));
}

// A line's label is as wide as its text's own lines: a word, or a few, stay
// on one line; the text's paragraphs stay its lines; a label without text
// keeps the box it was made with.
TEST_F(DiagramImport, LineLabelsKeepTheirTextsLines) {
    const struct {
        const char* label;
        const char* text;
        // Zero marks the case without text, which is checked by its box size instead of by its
        // layout.
        std::size_t lines;
    } cases[] = {
        {"\trtfText {\\rtf1 connectionLabel}\n", "connectionLabel", 1},
        {"\trtfText {\\rtf1 label text}\n", "label text", 1},
        {"\trtfText {\\rtf1 two\\par lines}\n", "two\nlines", 2},
        {"\tlabelPosition 0.3\n", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a new canvas and a new filter, so record 3 found below can come from this
        // case's text alone. SetUp has to run first, because the new filter is bound to the canvas
        // it creates.
        SetUp();
        ZDDiagramFilter fresh;
        fresh.setModel(canvas);
        ASSERT_TRUE(fresh.importText(std::string("symbol 1\n\tlocation 0 0\n\tsize 20 20\nend\n"
                                                 "symbol 2\n\tlocation 300 0\n\tsize 20 20\nend\n"
                                                 "line 3\n\tfrom 1\n\tto 2\n") +
                                         c.label + "end\n",
                                     "/nowhere"));
        auto it = fresh.things().find(3);
        ASSERT_NE(it, fresh.things().end());
        auto* line = dynamic_cast<LineGraphic*>(it->second.graphic.get());
        ASSERT_TRUE(line);
        std::vector<Graphic*> labels;
        line->addLabelGraphics(labels);
        ASSERT_EQ(labels.size(), 1u);
        const auto* label = dynamic_cast<SolidGraphic*>(labels[0]);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->textArea()->string(), c.text);
        if (c.lines == 0) {
            // With no text to measure, the box keeps its size of 40 by 20, and the layout checks
            // below are skipped.
            EXPECT_EQ(label->frame().size, (draw::Size{40, 20}));
            continue;
        }
        EXPECT_EQ(label->textArea()->layout().lineCount(), c.lines);
        // The fitted text must not be wider than the frame; a narrower frame would wrap "label
        // text" into a second line.
        EXPECT_LE(label->textArea()->sizeToFit().width, label->frame().size.width);
    }
}

TEST_F(DiagramImport, GroupsRecordsAndOddFiles) {
    ASSERT_TRUE(filter.importText("symbol 1\n\tlocation 0 0\n\tsize 20 20\nend\n"
                                  "symbol 2\n\tlocation 40 0\n\tsize 20 20\nend\n"
                                  "vertex 3\n\tlocation 1 1\nend\n"
                                  "group 4\n1\n2\n3\n\tlocked\nend\n"
                                  "symbol 5\n\tlocation 0 0\nsymbol 6\n\tlocation 5 5\nend\n",
                                  "/nowhere"));
    auto* group = dynamic_cast<Group*>(thing(4));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->graphics().size(), 2u);  // the vertex is ignored
    EXPECT_TRUE(group->isLocked());
    // Membership is checked from both sides: the group lists its graphics, and the symbol points
    // back at its group.
    EXPECT_EQ(thing(1)->group(), group);
    // A record line right after another record's attributes ends it and is not read.
    EXPECT_TRUE(filter.things().count(5));
    EXPECT_FALSE(filter.things().count(6));
    // Comments and blank lines alone: an empty canvas.
    SetUp();
    ZDDiagramFilter fresh;
    fresh.setModel(canvas);
    ASSERT_TRUE(fresh.importText("# nothing\n\n\r\n#\n", "/nowhere"));
    EXPECT_TRUE(graphics().empty());
    // Truncated and malformed text never fails the import.
    for (const char* text : {"symbol", "symbol 1\n\trtfText {\\rtf1 never closed", "line 9\n\tfrom\n\tto",
                             "group 1\n77\n", "symbol 123456789012345678901234567890123456789\n", "vertex 1\n\tlocation x y\n"})
        EXPECT_TRUE(fresh.importText(text, "/nowhere")) << text;
}

// The reader is given a position at an opening brace and moves it past the value, so that the
// caller can go on with the next line of the record.
TEST(DiagramRTF, GroupsEndAtTheirMatchingBrace) {
    struct Case {
        const char* text;
        const char* plain;  // nothing when no value is read
        // The offset just after the closing brace and its line end. In the first case the brace is
        // byte 12 and the newline byte 13, giving 14; in the second, the brace is byte 15 and both
        // "\r" and "\n" are consumed, giving 18. It is not checked when no value is read.
        std::size_t end;
    } cases[] = {
        {"{\\rtf1 a\\} b}\nrest", "a} b", 14},
        {"{\\rtf1 {\\i x} y}\r\nrest", "x y", 18},
        {"{\\rtf1 open", nullptr, 0},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        std::size_t pos = 0;
        auto value = ZDDiagramFilter::attributedStringFromRTF(text, pos);
        if (!c.plain) {
            EXPECT_FALSE(value) << c.text;
            continue;
        }
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->string(), c.plain);
        EXPECT_EQ(pos, c.end) << c.text;
    }
}

// A first byte of 0x81 announces a two-byte integer and 0x82 a four-byte one, low byte first: 81
// 34 12 reads as 0x1234. The other bytes tried stand for themselves, unsigned, so 0x90 is 144.
TEST(ZDImageUnarchiver, IntegersAndLandmarks) {
    struct Case {
        std::string bytes;
        std::optional<std::int64_t> value;
        // How far the index moves, even on failure: a cut-off 0x81 integer has consumed its first
        // byte, while empty input consumes nothing.
        std::int64_t advance;
    } cases[] = {
        {"\x81\x34\x12", 0x1234, 3}, {"\x90", 144, 1}, {"\x05", 5, 1},
        {std::string("\x82\x78\x56\x34\x12", 5), 0x12345678, 5}, {"\x81\x34", std::nullopt, 1}, {"", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        ZDImageUnarchiver u(c.bytes);
        EXPECT_EQ(u.readInt(), c.value);
        EXPECT_EQ(u.index(), c.advance);
    }
    ZDImageUnarchiver u("abcabc");
    EXPECT_FALSE(u.findString(""));
    EXPECT_TRUE(u.findString("bc"));
    // A successful search leaves the index just after the match: "bc" starts at 1, so the index
    // becomes 3.
    EXPECT_EQ(u.index(), 3);
    EXPECT_FALSE(u.findString("abcd"));
    // A failed search leaves the index where it was, so another landmark can be tried from the
    // same place.
    EXPECT_EQ(u.index(), 3);
}

// Builds the bytes of an archived bitmap around the given planes. The planes are appended as they
// are, whatever length the header declares, which lets a case supply too few bytes.
std::string archive(int width, int height, int alpha, int components, int bytesPerRow, const std::string& planes) {
    static const char head[] = "\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x10NXBitmapImageRep\x00\x84\x84\x07iisssss";
    // The head contains a zero byte, so its length is taken from the array size, less the
    // terminator; building the string from the pointer alone would stop at that zero.
    std::string a(head, sizeof head - 1);
    // Each number is written as a single byte, so the values must stay below 0x81, where the
    // reader's multi-byte prefixes begin.
    for (int v : {width, height, alpha, components, 8}) a.push_back(static_cast<char>(v));
    a.append("is");
    a.push_back(static_cast<char>(bytesPerRow));
    // The declared length covers rows times height: a row of 8 bytes and a height of 2 give
    // "[16c]".
    a.append("ss[").append(std::to_string(bytesPerRow * height)).append("c]");
    a.append(planes);
    return a;
}

TEST(ZDImageUnarchiver, BitmapsOfEachLayout) {
    struct Case {
        const char* what;
        int alpha, components, bytesPerRow;
        // For the 2 by 2 images, grey needs 2 rows of 2 bytes, 4 in all. Grey with alpha has two
        // such planes and the byte between them, 9 in all. Meshed RGB with alpha takes 4 bytes a
        // pixel, so 8 a row and 16 in all, of which the short case supplies 10.
        std::string planes;
        bool read;
    } cases[] = {
        {"grey", 0, 1, 2, std::string("\x10\x20\x30\x40", 4), true},
        {"grey with alpha: two planes, one byte between", 1, 1, 2, std::string("\x10\x20\x30\x40\x00\xff\xff\xff\xff", 9), true},
        {"RGB with alpha: meshed", 1, 3, 8, std::string(16, '\x7f'), true},
        {"planes cut short", 1, 3, 8, std::string(10, '\x7f'), false},
        {"rows shorter than the pixels", 0, 3, 2, std::string(4, '\x7f'), false},
    };
    for (const auto& c : cases) {
        ZDImageUnarchiver u(archive(2, 2, c.alpha, c.components, c.bytesPerRow, c.planes));
        auto image = u.attemptToReadImage();
        EXPECT_EQ(static_cast<bool>(image), c.read) << c.what;
        if (image) {
            EXPECT_EQ(image->size(), (draw::Size{2, 2})) << c.what;
        }
    }
    EXPECT_FALSE(ZDImageUnarchiver("no landmarks here").attemptToReadImage());
}

}  // namespace

namespace {

// The reader's diagnostics at each level: at 0 only failures, at 1 also the
// lines skipped as unknown, at 2 also what it finds.
TEST_F(DiagramImport, DiagnosticsFollowTheDebugLevel) {
    // Mixes known and unknown words in each kind of record, and ends with a line that has an
    // unknown start and no end, which triggers the failure message.
    const std::string text =
        "\tstray line\n"
        "showTools\n"
        "mystery 1 2\n"
        "symbol 1\n\tlocation 0 0\n\toriginalSize 5 5\n\tsparkle 3\nend\n"
        "vertex 2\n\tlayer 4\n\tlocation 10 10\n\twobble\nend\n"
        "line 3\n\tfrom 1\n\tto 1\n\t8\n\t2\n\theadType zigzag\n\tlabelWidth 9\n\tglow yes\nend\n"
        "group 4\n1\n\tlayer 1\n\tspin 2\nend group\n"
        "line 5\n\tfrom 9\nend\n";
    // Whole log lines, compared exactly, indentation included. "wobble" has no value, so its
    // message ends in the space that would separate the two.
    const std::vector<std::string> unknown = {
        "main loop, skipping \tstray line",  // the whole line
        "control word bad, skipping mystery 1 2",
        "            unknown shape attribute, skipping sparkle 3",
        "            unknown vertex attribute, skipping wobble ",
        "            unknown arrow type zigzag",
        "            unknown line attribute, skipping glow yes",
        "            unknown group attribute, skipping spin 2",
    };
    // The type is -1 for a number that names nothing, 0 for a vertex and 1 for a symbol. Thing 8
    // is therefore skipped as a midpoint, while vertex 2 is kept.
    const std::vector<std::string> found = {
        "found controlWordToken symbol",
        "    found symbol 1",
        "        found attributeToken location",
        "    end line, skipping end",
        "    found vertex 2",
        "    found line 3",
        "        line from thing 1, type 1",
        "        line midpoint thing 8, type -1, skipping? 1",
        "        line midpoint thing 2, type 0, skipping? 0",
        "        line endpoint thing 1, type 1",
        "    found group 4",
        "    end group, skipping end group",
        "        line from thing 9, type -1",
    };
    // Lines at every level: the failure of a line with too few points.
    const std::string failure = "Warning: line has too few points (1)";
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        SetUp();
        // The debug level is a global, so it is put back to 0 right after the import, before any
        // check runs; the result is stored first for that reason.
        ZDDebugD2 = level;
        fnd::LogCapture log;
        const bool ok = filter.importText(text, "/nowhere").ok();
        ZDDebugD2 = 0;
        EXPECT_TRUE(ok);
        EXPECT_TRUE(log.contains(failure));
        for (const std::string& line : unknown) {
            // The lines are held in a local so that begin and end refer to the same vector.
            const auto lines = log.lines();
            // Each unknown word must be reported exactly once from level 1 up, and not at all at
            // level 0.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), level >= 1 ? 1 : 0) << line;
        }
        for (const std::string& line : found) {
            const auto lines = log.lines();
            // Presence is enough here, since some of these messages repeat: both the symbol and
            // the vertex have a location.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line) > 0, level == 2) << line;
        }
        // Known words are never reported as unknown, whatever the level.
        for (const char* known : {"showTools", "originalSize", "labelWidth", "unknown vertex attribute, skipping layer"})
            for (const std::string& line : log.lines())
                EXPECT_EQ(line.find(std::string("skipping ") + known), std::string::npos) << line;
        // The import itself is the same at every level.
        EXPECT_EQ(graphics().size(), 3u);  // the group (holding the symbol) and the two lines
    }
}

}  // namespace
