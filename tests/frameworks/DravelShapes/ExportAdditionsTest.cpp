// What the writers read from the model: image kinds of original bytes, the
// export region, short descriptions, and shared layers shown as a canvas's own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDTemporaryDisplay.h"

namespace {

// Writes the low n bytes of v, lowest byte first, whatever the byte order of the machine. There is
// no bounds check, so at + n must not exceed the size of d.
void put(fnd::Bytes& d, std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) d[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
// Builds a 3 by 2 bitmap file with zeroed pixels. Rows are padded to 4 bytes: at 24 bits, 72 bits
// become 12 bytes, so the file has 14 + 40 + 2 * 12 = 78 bytes. Depths up to 8 bits get a full
// palette, 256 entries of 4 bytes at 8 bits. A positive extraGap moves the pixels away from the
// end of the headers and palette.
fnd::Bytes bmp(int bits, int compression, int headerSize = 40, int extraGap = 0) {
    const int w = 3, h = 2, row = (w * bits + 31) / 32 * 4, colours = bits <= 8 ? 1 << bits : 0;
    const int offset = 14 + headerSize + 4 * colours + extraGap;
    fnd::Bytes d(std::size_t(offset + row * h), 0);
    d[0] = 'B', d[1] = 'M';
    put(d, 2, std::uint32_t(d.size()), 4);
    put(d, 10, std::uint32_t(offset), 4);
    put(d, 14, std::uint32_t(headerSize), 4);
    put(d, 18, w, 4);
    put(d, 22, h, 4);
    put(d, 26, 1, 2);
    put(d, 28, std::uint32_t(bits), 2);
    put(d, 30, std::uint32_t(compression), 4);
    return d;
}
// The extension "bin" says nothing about the format, so the kind must be recognised from the
// bytes.
std::shared_ptr<ImageReference> withBytes(fnd::Bytes bytes) {
    auto reference = std::make_shared<ImageReference>();
    reference->setOriginalData(std::make_shared<const fnd::Bytes>(std::move(bytes)), "bin", nullptr);
    return reference;
}

}  // namespace

TEST(ExportAdditions, ImageKindsOfOriginalBytes) {
    fnd::Bytes emf(108, 0);
    put(emf, 0, 1, 4);
    put(emf, 40, 0x464D4520, 4);
    fnd::Bytes placeable(60, 0);
    put(placeable, 0, 0x9AC6CDD7, 4);
    fnd::Bytes plain(40, 0);
    put(plain, 0, 1, 2);
    put(plain, 2, 9, 2);
    fnd::Bytes truncated = bmp(24, 0);
    // Four bytes are cut from the pixel rows, while the header still states the old file size and
    // pixel offset.
    truncated.resize(truncated.size() - 4);
    struct Case {
        const char* what;
        fnd::Bytes bytes;
        bool emf, wmf, bmp;
    } cases[] = {
        {"EMF", emf, true, false, false},
        {"placeable WMF", placeable, false, true, false},
        {"plain WMF", plain, false, true, false},
        {"24-bit BMP", bmp(24, 0), false, false, true},
        {"1-bit BMP", bmp(1, 0), false, false, true},
        {"RLE8 BMP", bmp(8, 1), false, false, true},
        {"RLE8 on 4 bits", bmp(4, 1), false, false, false},
        {"32-bit BMP", bmp(32, 0), false, false, false},
        {"bit fields", bmp(16, 3), false, false, false},
        {"V5 header", bmp(24, 0, 124), false, false, true},
        {"core header", bmp(24, 0, 12), false, false, false},
        {"gap before the pixels", bmp(8, 0, 40, 16), false, false, false},
        {"truncated pixels", truncated, false, false, false},
        {"PNG", fnd::Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, false, false, false},
    };
    // All three questions are asked of each sample, so a format must be recognised by its own test
    // and rejected by the other two.
    for (const Case& c : cases) {
        auto reference = withBytes(c.bytes);
        EXPECT_EQ(reference->isVisioEMF(), c.emf) << c.what;
        EXPECT_EQ(reference->isVisioWMF(), c.wmf) << c.what;
        EXPECT_EQ(reference->isVisioFriendlyBMP(), c.bmp) << c.what;
    }
    // A reference without data must answer no to all three instead of reading bytes it does not
    // have.
    ImageReference empty;
    EXPECT_FALSE(empty.isVisioEMF() || empty.isVisioWMF() || empty.isVisioFriendlyBMP());
}

TEST(ExportAdditions, ExportRegionByArea) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    ZDModel& canvas = *portfolio->models()[0];
    // The half point in x makes rounding to whole points visible, and the missing stroke keeps the
    // drawn bounds close to the frame.
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {100.5, 50, 20, 10});
    box->setStrokeStyleDraws(false, nullptr);
    canvas.addGraphic(box, nullptr);
    const std::vector<std::shared_ptr<Graphic>> graphics{box};
    const draw::Rect page = canvas.finiteCanvasRect();
    const draw::Rect drawn = ZDModel::integralDrawingBoundsForGraphics(graphics);
    // An empty selection falls back to the page. A border of 5 moves the origin by -5 and adds 10
    // to each dimension. An explicitly set region is returned as given, even though the area type
    // says selection.
    struct Case {
        const char* what;
        int area;
        bool border;
        draw::Rect set;
        bool noGraphics;
        draw::Rect expected;
    } cases[] = {
        {"selection", ZDExportAreaSelection, false, {}, false, drawn},
        {"all objects", ZDExportAreaAllObjects, false, {}, false, drawn},
        {"nothing selected", ZDExportAreaSelection, false, {}, true, page},
        {"current canvas", ZDExportAreaCurrentCanvas, false, {}, false, page},
        {"document", ZDExportAreaEntireDocument, false, {}, false, page},
        {"with border", ZDExportAreaCurrentCanvas, true,
         {}, false, {page.origin.x - 5, page.origin.y - 5, page.size.width + 10, page.size.height + 10}},
        {"region set", ZDExportAreaSelection, false, {1, 2, 3, 4}, false, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        ZDExportSettings settings;
        settings.setExportAreaType(c.area);
        settings.setBorderSpace(c.border);
        // The amount is set in each case, so the cases without a border also show that it has no
        // effect while border space is off.
        settings.setBorderAmount(5);
        // An empty rectangle in the table means that no region is set, which leaves the area type
        // to decide.
        if (c.set.size.width > 0) settings.setExportRegion(c.set);
        EXPECT_EQ(settings.exportRegionForGraphics(c.noGraphics ? std::vector<std::shared_ptr<Graphic>>{} : graphics, canvas),
                  c.expected)
            << c.what;
    }
    EXPECT_EQ(drawn.origin.x, std::floor(drawn.origin.x));  // whole points around the graphic
}

TEST(ExportAdditions, ShortDescriptions) {
    EXPECT_EQ(shortHumanReadableDescription(*ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 10, 10})), "Circle");
    EXPECT_EQ(shortHumanReadableDescription(*LineGraphic::lineWithPoints({{0, 0}, {10, 0}})), "Line");
    // Each styleWith call returns a new style and leaves this one as it was, so it can be the base
    // of several rows and still read as "Fill".
    auto fill = FillStyleElement::fillWithColor(draw::Color::blackColor());
    struct Case {
        std::shared_ptr<const StyleElement> style;
        const char* text;
    } cases[] = {
        {fill, "Fill"},
        {fill->styleWithDraws(false), "No Fill"},
        {fill->styleWithFillType(FillStyleElement::LinearGradient), "Gradient Fill"},
        {fill->styleWithFillType(FillStyleElement::RadialGradient), "Radial Fill"},
        {LineGraphic::lineWithPoints({{0, 0}, {1, 0}})->strokeStyle(), "1 pt Line"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortHumanReadableDescription(*c.style, 0xffffff), c.text);
    // With 0 as the second argument nothing is selected for description, and the result is an
    // empty string.
    EXPECT_EQ(shortHumanReadableDescription(*fill, 0), "");
}

// A canvas showing a shared layer exports the layer's graphics, and while
// it is shown temporarily they read the canvas as theirs.
TEST(ExportAdditions, SharedLayersShownAsTheCanvasOwn) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    while (portfolio->models().size() < 2) portfolio->addModelWithUndoManager(nullptr);
    ZDModel& first = *portfolio->models()[0];
    ZDModel& second = *portfolio->models()[1];
    auto own = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    second.addGraphic(own, nullptr);
    auto layer = first.addLayerAtCombinedIndex(0, nullptr);
    auto shared = ShapedGraphic::graphicWithShapeName("Circle", {20, 0, 10, 10});
    auto member = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 0, 10, 10});
    // The group matters for the counts and for the display canvas: it counts as one graphic, while
    // its member must still be reached by the temporary display.
    layer->addGraphics({shared, Group::groupWithGraphics({member})}, nullptr);
    // Sharing moves the layer's graphics to a master canvas, which the returned clone refers to.
    // Adding that master to the second canvas makes both canvases show the same graphic objects,
    // not copies.
    auto clone = first.convertLayerToShared(layer.get(), nullptr);
    ASSERT_TRUE(clone);
    ZDModel* master = clone->masterModel().get();
    ASSERT_TRUE(master);
    auto shownInSecond = second.addMasterModel(clone->masterModel(), 0, nullptr);
    ASSERT_TRUE(shownInSecond);

    EXPECT_EQ(second.graphics().size(), 1u);  // the canvas's own list leaves the shared layer out
    // The three are the canvas's own rectangle, the circle and the group, whose member is not
    // listed separately.
    EXPECT_EQ(ZDGraphicsForDisplay(second, false).size(), 3u);
    // A layer that does not print is left out when the second argument is false and kept when it
    // is true.
    shownInSecond->setIsPrintable(false, nullptr);
    EXPECT_EQ(ZDGraphicsForDisplay(second, false).size(), 1u);
    EXPECT_EQ(ZDGraphicsForDisplay(second, true).size(), 3u);

    EXPECT_EQ(ZDDisplayModelOfGraphic(*shared), master);
    second.setSheetTitle("Second sheet", nullptr);
    shared->setTextContents("On <%Canvas Title%>", nullptr);
    {
        // The display lasts as long as this object. Its destructor must put back what was in force
        // before, so such objects have to be destroyed in reverse order of creation, as nested
        // blocks do.
        ZDSharedLayerTemporaryDisplay inSecond(second);
        EXPECT_EQ(shared->textArea()->contentsWithTagsResolved().string(), "On Second sheet");
        EXPECT_EQ(ZDDisplayModelOfGraphic(*shared), &second);
        EXPECT_EQ(ZDDisplayModelOfGraphic(*member), &second);  // inside its group too
        {
            // The inner display takes over for its block. When it ends, the graphic must read the
            // second canvas again and not fall back to the master.
            ZDSharedLayerTemporaryDisplay inFirst(first);
            EXPECT_EQ(ZDDisplayModelOfGraphic(*shared), &first);
        }
        EXPECT_EQ(ZDDisplayModelOfGraphic(*shared), &second);
        EXPECT_EQ(ZDDisplayModelOfGraphic(*own), &second);  // its own canvas anyway
    }
    EXPECT_EQ(ZDDisplayModelOfGraphic(*shared), master);
    // The tag is resolved anew on each call, so once the display has ended the text names the
    // master's title again.
    EXPECT_EQ(shared->textArea()->contentsWithTagsResolved().string(), "On " + master->sheetTitle());
}
