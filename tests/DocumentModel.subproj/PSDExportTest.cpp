// The layered PSD export: document size, which layers are written and in
// what order, their pictures, the background rule, PackBits rows and
// failures. Files are read back by ImageMagick's identify and convert and by
// a small independent PSD reader in python3, each skipped when absent.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DocumentModel.subproj/ZDPSDWriter.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "support/ExternalTools.h"

namespace {

// Reads the header and the layer records (names from the Unicode entry,
// rectangles) as "W H channels depth mode | name t l b r; ..." bottom first,
// and checks that each channel's PackBits rows unpack to the layer's width.
const char* Reader = R"PY(
import struct, sys
d = open(sys.argv[1], 'rb').read()
assert d[:4] == b'8BPS', 'signature'
ver, = struct.unpack('>H', d[4:6]); assert ver == 1
ch, h, w, depth, mode = struct.unpack('>HIIHH', d[12:26])
p = 26
n, = struct.unpack('>I', d[p:p+4]); p += 4 + n
n, = struct.unpack('>I', d[p:p+4]); p += 4 + n
n, = struct.unpack('>I', d[p:p+4]); p += 4
end = p + n
out = ['%d %d %d %d %d |' % (w, h, ch, depth, mode)]
def unpack(data, width):
    i = 0; got = 0
    while i < len(data):
        c = data[i]; i += 1
        if c < 128: got += c + 1; i += c + 1
        elif c > 128: got += 257 - c; i += 1
    assert got == width, 'row %d of %d' % (got, width)
if n:
    info, = struct.unpack('>I', d[p:p+4]); p += 4
    count, = struct.unpack('>h', d[p:p+2]); p += 2
    layers = []
    for _ in range(abs(count)):
        t, l, b, r, nc = struct.unpack('>iiiiH', d[p:p+18]); p += 18
        chans = []
        for _ in range(nc):
            cid, ln = struct.unpack('>hI', d[p:p+6]); p += 6; chans.append(ln)
        assert d[p:p+8] == b'8BIMnorm'; p += 12
        el, = struct.unpack('>I', d[p:p+4]); p += 4
        e = d[p:p+el]; p += el
        q = 8
        plen = e[q]; q += (plen + 1 + 3) // 4 * 4
        name = None
        while q < len(e):
            key = e[q+4:q+8]; ln, = struct.unpack('>I', e[q+8:q+12])
            if key == b'luni':
                k, = struct.unpack('>I', e[q+12:q+16])
                name = e[q+16:q+16+2*k].decode('utf-16-be')
            q += 12 + ln
        layers.append((name, t, l, b, r, chans))
    for (name, t, l, b, r, chans) in layers:
        for ln in chans:
            comp, = struct.unpack('>H', d[p:p+2]); assert comp == 1
            rows = [struct.unpack('>H', d[p+2+2*i:p+4+2*i])[0] for i in range(b - t)]
            q = p + 2 + 2 * (b - t)
            for rl in rows:
                unpack(d[q:q+rl], r - l); q += rl
            assert q == p + ln; p += ln
        out.append('%s %d %d %d %d;' % (name, t, l, b, r))
p = end
comp, = struct.unpack('>H', d[p:p+2]); assert comp == 1
print(' '.join(out))
)PY";

std::string readWithPython(const std::string& path) {
    const std::string script = ::testing::TempDir() + "psd_reader.py";
    std::ofstream(script) << Reader;
    return zdtest::runCommand("python3 " + script + " '" + path + "' 2>&1");
}

std::shared_ptr<Graphic> box(ZDModel& canvas, draw::Rect r, draw::Color color, std::size_t layer) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    g->setFillStyle(FillStyleElement::fillWithColor(color), nullptr);
    g->setStrokeStyle(nullptr, nullptr);
    canvas.addGraphic(g, layer, nullptr);
    return g;
}

// A canvas in a portfolio with the given export settings and three layers,
// front first: "Front" (a red box), "Middle" (a green box), "Back" (blue).
struct Fixture {
    std::shared_ptr<ZDPortfolio> portfolio = std::make_shared<ZDPortfolio>();
    std::shared_ptr<ZDModel> canvas;
    std::shared_ptr<ZDExportSettings> settings = std::make_shared<ZDExportSettings>();
    Fixture() {
        if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
        canvas = portfolio->models().front();
        portfolio->setExportSettings(settings);
        canvas->layers().front()->setName("Front", nullptr);
        canvas->addLayerAtCombinedIndex(1, nullptr)->setName("Middle", nullptr);
        canvas->addLayerAtCombinedIndex(2, nullptr)->setName("Back", nullptr);
        box(*canvas, {0, 0, 20, 20}, draw::Color::calibratedRGB(1, 0, 0), 0);
        box(*canvas, {10, 0, 20, 20}, draw::Color::calibratedRGB(0, 1, 0), 1);
        box(*canvas, {20, 0, 20, 20}, draw::Color::calibratedRGB(0, 0, 1), 2);
        canvas->setBackgroundColor(draw::Color::calibratedRGB(1, 1, 0), nullptr);
    }
};

std::string path(const std::string& name) { return ::testing::TempDir() + name; }

}  // namespace

TEST(PSDExport, LayersSizesAndTheBackgroundRule) {
    if (!zdtest::haveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    struct Case {
        const char* label;
        draw::Rect bounds;
        double scale;
        bool hideMiddle, drawBackground, transparentCanvas, hideAll;
        const char* expected;  // what the reader prints, bottom layer first
    } cases[] = {
        {"all", {0, 0, 60, 20}, 1, false, true, false, false,
         "60 20 4 8 3 | Background 0 0 20 60; Back 0 0 20 60; Middle 0 0 20 60; Front 0 0 20 60;"},
        {"hidden middle", {0, 0, 100.7, 50.2}, 2, true, true, false, false,
         "201 100 4 8 3 | Background 0 0 100 201; Back 0 0 100 201; Front 0 0 100 201;"},
        {"no background", {0, 0, 60, 20}, 1, false, false, false, false,
         "60 20 4 8 3 | Back 0 0 20 60; Middle 0 0 20 60; Front 0 0 20 60;"},
        {"transparent canvas", {0, 0, 60, 20}, 1, false, true, true, false,
         "60 20 4 8 3 | Back 0 0 20 60; Middle 0 0 20 60; Front 0 0 20 60;"},
        {"nothing", {0, 0, 60, 20}, 1, false, false, false, true, "60 20 4 8 3 |"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.settings->setDrawTIFFBackground(c.drawBackground);
        if (c.transparentCanvas) f.canvas->setBackgroundColor(draw::Color::calibratedRGB(1, 1, 1, 0), nullptr);
        if (c.hideMiddle) f.canvas->combinedLayers()[1]->setIsVisible(false, nullptr);
        if (c.hideAll)
            for (const auto& layer : f.canvas->combinedLayers()) layer->setIsVisible(false, nullptr);
        const std::string file = path(std::string("psd-") + c.label + ".psd");
        ASSERT_TRUE(writePSDToURL(*f.canvas, file, c.bounds, c.scale)) << c.label;
        std::string read = readWithPython(file);
        while (!read.empty() && read.back() == '\n') read.pop_back();
        EXPECT_EQ(read, c.expected) << c.label;
    }
}

TEST(PSDExport, ImageMagickReadsTheLayersTheirNamesAndPixels) {
    if (!zdtest::haveProgram("identify") || !zdtest::haveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    Fixture f;
    f.canvas->layers().front()->setName("Vorder Ébene", nullptr);
    const std::string file = path("psd-magick.psd");
    ASSERT_TRUE(writePSDToURL(*f.canvas, file, {0, 0, 60, 20}, 1));
    // The merged picture first, then the layers bottom first.
    const std::string frames = zdtest::runCommand("identify -format '%[label]:%wx%h\\n' '" + file + "' 2>/dev/null");
    EXPECT_EQ(frames, ":60x20\nBackground:60x20\nBack:60x20\nMiddle:60x20\nVorder Ébene:60x20\n") << frames;
    auto pixel = [&](int frame, int x, int y) {
        return zdtest::runCommand("convert '" + file + "[" + std::to_string(frame) + "]' -format '%[fx:int(255*r)],%[fx:int(255*g)],"
                   "%[fx:int(255*b)],%[fx:int(255*a)]' -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                   " info: 2>&1");
    };
    struct Case {
        int frame, x, y;
        const char* rgba;
    } cases[] = {
        {0, 5, 10, "255,0,0,255"},     // merged: the front box on top
        {0, 25, 10, "0,255,0,255"},    // the middle box where the front one ends
        {0, 55, 10, "255,255,0,255"},  // the canvas colour
        {1, 5, 10, "255,255,0,255"},   // the background layer
        {2, 25, 10, "0,0,255,255"},    // back
        {2, 5, 10, "0,0,0,0"},         // back: nothing drawn there
        {4, 5, 10, "255,0,0,255"},     // front
        {4, 25, 10, "0,0,0,0"},
    };
    for (const Case& c : cases) EXPECT_EQ(pixel(c.frame, c.x, c.y), c.rgba) << c.frame << " " << c.x;
}

TEST(PSDExport, PackBitsRowsUnpackToTheRow) {
    auto unpack = [](const fnd::Bytes& packed) {
        std::vector<std::uint8_t> row;
        for (std::size_t i = 0; i < packed.size();) {
            const int c = packed[i++];
            if (c < 128) {
                row.insert(row.end(), packed.begin() + long(i), packed.begin() + long(i) + c + 1);
                i += std::size_t(c) + 1;
            } else if (c > 128) {
                row.insert(row.end(), std::size_t(257 - c), packed[i++]);
            }
        }
        return row;
    };
    std::vector<std::vector<std::uint8_t>> rows = {
        {7}, {1, 2}, {3, 3}, {1, 2, 2, 3}, std::vector<std::uint8_t>(300, 9), {},
    };
    std::vector<std::uint8_t> mixed;
    for (int i = 0; i < 700; ++i) mixed.push_back(std::uint8_t(i % 5 == 0 ? 1 : i * 37));
    rows.push_back(mixed);
    // Single bytes between pairs (a picture's dithered edge): the pairs stay
    // inside literals, so the row grows by no more than its literal headers.
    std::vector<std::uint8_t> pairs;
    for (int i = 0; i < 600; ++i) pairs.push_back(std::uint8_t(i % 3 == 0 ? i : i - i % 3 + 1));
    rows.push_back(pairs);
    std::vector<std::uint8_t> triples;
    for (int i = 0; i < 500; ++i) triples.push_back(std::uint8_t(i % 4 == 0 ? 200 : i / 4));
    rows.push_back(triples);
    for (const auto& row : rows) {
        fnd::Bytes packed{0xEE};  // rows are appended after what the buffer holds
        ZDPSDDocument::packBitsRow(row.data(), int(row.size()), packed);
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(packed.front(), 0xEE);
        packed.erase(packed.begin());
        EXPECT_EQ(unpack(packed), row) << row.size();
        EXPECT_LE(packed.size(), row.size() + (row.size() + 127) / 128) << row.size();
    }
    // Runs of 128 and more split into runs of at most 128.
    fnd::Bytes packed;
    std::vector<std::uint8_t> run(300, 9);
    ZDPSDDocument::packBitsRow(run.data(), 300, packed);
    EXPECT_EQ(packed, (fnd::Bytes{129, 9, 129, 9, 213, 9}));
}

TEST(PSDExport, FailuresLeaveNoFile) {
    Fixture f;
    // Past the format's side, an empty area, and a folder that does not exist.
    struct Case {
        draw::Rect bounds;
        double scale;
        std::string file;
    } cases[] = {
        {{0, 0, 40000, 10}, 1, path("psd-wide.psd")},
        {{0, 0, 0, 10}, 1, path("psd-empty.psd")},
        {{0, 0, 60, 20}, 1, path("no-such-folder/psd.psd")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(writePSDToURL(*f.canvas, c.file, c.bounds, c.scale)) << c.file;
        EXPECT_FALSE(std::filesystem::exists(c.file)) << c.file;
        EXPECT_FALSE(std::filesystem::exists(c.file + ".writing")) << c.file;
    }
}
