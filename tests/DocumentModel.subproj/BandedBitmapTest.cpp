// Bitmaps past one image's size drawn in bands into the PNG and JPEG
// encoders: bands join without seams, and a canvas too large for one image
// exports.

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <cstdio>
#include <fstream>

#include "DocumentModel.subproj/ZDBandedBitmap.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Context.h"
#include "draw/Image.h"

namespace {

void drawScene(draw::Context& context) {
    context.fillRect({3, 3, 20, 9}, draw::Color::calibratedRGB(1, 0, 0, 1));
    context.fillRect({10, 8, 15, 15}, draw::Color::calibratedRGB(0, 0, 1, 0.5));
}

}  // namespace

TEST(BandedBitmap, BandsJoinWithoutSeams) {
    for (bool jpeg : {false, true}) {
        ZDBandOptions whole, banded;
        whole.bandRows = 1000;
        banded.bandRows = 7;  // band edges run through both rectangles
        auto a = ZDEncodeInBands(30, 26, 1.0, jpeg, whole, [](draw::Context& c, int) { drawScene(c); });
        auto b = ZDEncodeInBands(30, 26, 1.0, jpeg, banded, [](draw::Context& c, int) { drawScene(c); });
        ASSERT_TRUE(a && b);
        auto ia = draw::Image::fromData(*a), ib = draw::Image::fromData(*b);
        ASSERT_TRUE(ia.ok() && ib.ok());
        ASSERT_EQ((*ib)->pixelWidth(), 30);
        ASSERT_EQ((*ib)->pixelHeight(), 26);
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 30; ++x) {
                const draw::Rgba8 p = (*ia)->colorAt(x, y), q = (*ib)->colorAt(x, y);
                ASSERT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a) << jpeg << " " << x << "," << y;
            }
        if (!jpeg) {
            EXPECT_EQ((*ib)->colorAt(0, 0).a, 0);  // transparent where nothing is drawn
            EXPECT_GT((*ib)->colorAt(5, 5).r, 240);
        }
    }
}

TEST(BandedBitmap, PastTheFormatsLimitFails) {
    ZDBandOptions options;
    auto nothing = [](draw::Context&, int) {};
    EXPECT_FALSE(ZDEncodeInBands(70000, 10, 1.0, true, options, nothing));   // JPEG: 65,500 at most
    EXPECT_FALSE(ZDEncodeInBands(40000, 10, 1.0, false, options, nothing));  // wider than a band can be
    EXPECT_FALSE(ZDEncodeInBands(0, 10, 1.0, false, options, nothing));
    EXPECT_TRUE(ZDBitmapNeedsBands(12000, 12000));
    EXPECT_TRUE(ZDBitmapNeedsBands(10, 40000));
    EXPECT_FALSE(ZDBitmapNeedsBands(8000, 8000));
}

TEST(BandedBitmap, ACanvasLargerThanOneImageExportsAsPNG) {
    auto canvas = ZDModel::makeModel();
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {11000, 11000, 500, 500});
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    canvas->addGraphic(g, nullptr);
    auto settings = std::make_shared<ZDExportSettings>();
    settings->setDrawTIFFBackground(true);
    ZDGraphic2Image renderer(canvas->graphics(), canvas.get(), true);
    renderer.setExportSettings(settings);
    renderer.setBounds({0, 0, 11600, 11600});  // 134.6 million pixels: past one image
    auto png = renderer.dataRepresentationOfType(ExportTypePNG, 1.0);
    ASSERT_TRUE(png);
    // Too large to read back in one piece as well: the header, then rows.
    ASSERT_GT(png->size(), 24u);
    auto be32 = [&](int at) { return (*png)[at] << 24 | (*png)[at + 1] << 16 | (*png)[at + 2] << 8 | (*png)[at + 3]; };
    EXPECT_EQ(be32(16), 11600);
    EXPECT_EQ(be32(20), 11600);
    // Rows 100 and 11200 decoded one at a time.
    struct Reader {
        const fnd::Bytes* data;
        std::size_t at = 0;
    } reader{&*png};
    png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(read);
    ASSERT_FALSE(setjmp(png_jmpbuf(read)));
    png_set_read_fn(read, &reader, [](png_structp p, png_bytep out, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        std::memcpy(out, r->data->data() + r->at, n);
        r->at += n;
    });
    png_read_info(read, info);
    const int channels = png_get_channels(read, info);
    std::vector<png_byte> row(png_get_rowbytes(read, info));
    std::vector<png_byte> near, far;
    for (int y = 0; y <= 11200; ++y) {
        png_read_row(read, row.data(), nullptr);
        if (y == 100) near.assign(row.begin() + 100 * channels, row.begin() + 101 * channels);
        if (y == 11200) far.assign(row.begin() + 11200 * channels, row.begin() + 11201 * channels);
    }
    png_destroy_read_struct(&read, &info, nullptr);
    EXPECT_EQ(channels, 3);  // opaque: no alpha
    EXPECT_EQ(near, (std::vector<png_byte>{255, 255, 255}));
    EXPECT_GT(far[0], 240);
    EXPECT_LT(far[1], 20);
}
