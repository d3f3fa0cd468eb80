// The document's export producers and the SVG export through the driver.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelSVG/SVGExporter.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "export/ExportHelper.h"
#include "export/ZDDocumentExport.h"
#include "draw/Image.h"
#include "foundation/Value.h"
#include <algorithm>
#include "foundation/OperationQueue.h"
#include "kit/Application.h"
#include "ExportTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Reads the width from the first svg tag; [^>]* keeps the match inside that tag, so a width on a
// shape further down is not taken. The capture ends at the first character that is no digit or
// dot, so width="300pt" gives 300. Text without a match gives -1, which no test expects, instead
// of an exception.
double svgWidth(const std::string& svg) {
    std::smatch m;
    if (!std::regex_search(svg, m, std::regex("<svg[^>]*width=\"([0-9.]+)"))) return -1;
    return std::stod(m[1]);
}

// Copies the bytes one for one, zeros included, so find also works on a binary format such as PDF.
// A folder's data sits in its children, so callers pass a child's wrapper there.
std::string text(const ExportFileWrapper& w) { return std::string(w.contents.begin(), w.contents.end()); }

// Gives each test a document of its own with two canvases, Plan and Site, and a folder for the
// files it writes. The tests count on canvases of 300 x 200 that hold at least one graphic.
class DocumentExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        folder = exporttest::freshFolder("producers");
        document = exporttest::documentOfCanvases(2, {"Plan", "Site"});
        // Exports that name no canvas, like the headless one below, need a current canvas to work
        // from.
        document->setCurrentModel(document->portfolio()->models()[0].get());
    }
    void TearDown() override {
        // The queue is shared by the whole process, so work left on it could outlast this test. It
        // has to be empty before the document is closed and the folder removed.
        ExportHelper::exportQueue().waitUntilAllOperationsAreFinished();
        document->close();
        fs::remove_all(folder);
    }
    // A reference to the document's own settings, not a copy: tests change them after making the
    // producers, and the next export has to follow the new values.
    ZDExportSettings& settings() { return *document->exportSettings(); }
    fs::path folder;
    std::shared_ptr<GraphDocument> document;
};

}  // namespace

// One canvas comes back as a plain file and several as a folder with a child per canvas, named
// after the canvas title. Each result is asserted before it is dereferenced.
TEST_F(DocumentExportTest, TheSVGProducersDrawWhatTheyAreGiven) {
    ZDDocumentExport producers(*document);
    const auto& canvases = document->portfolio()->models();
    auto one = producers.exportSVGOfCanvases({canvases[0]}, false);
    ASSERT_TRUE(one.ok());
    EXPECT_FALSE(one->isDirectory);
    EXPECT_EQ(svgWidth(text(*one)), 300);
    auto both = producers.exportSVGOfCanvases(canvases, false);
    ASSERT_TRUE(both.ok());
    ASSERT_TRUE(both->isDirectory);
    ASSERT_EQ(both->children.size(), 2u);
    EXPECT_EQ(both->children[1].name, "Site.svg");
    // Artboards asked for where there are none, or nothing at all: the SVG failure.
    for (auto failed : {producers.exportSVGOfCanvases(canvases, true), producers.exportSVGOfCanvases({}, false),
                        producers.exportSVGOfGraphics({}, canvases[0])}) {
        // Three different inputs, artboards on canvases without any, no canvases and no graphics,
        // have to end in the same code and message.
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().code, 1);
        EXPECT_EQ(failed.error().localizedDescription,
                  "Failure when trying to produce data of type public.svg-image - check the console for messages");
    }
    // Graphics: the settings' margin on each side.
    const std::vector<std::shared_ptr<Graphic>> box{canvases[0]->graphics().front()};
    // The width without a margin is measured and not written down as a number, because it depends
    // on how far the graphic's drawing reaches beyond its frame.
    settings().setBorderAmount(0);
    const double bare = svgWidth(text(*producers.exportSVGOfGraphics(box, canvases[0])));
    settings().setBorderAmount(15);
    // The amount is added on the left and on the right, so 15 makes the picture 30 wider.
    EXPECT_EQ(svgWidth(text(*producers.exportSVGOfGraphics(box, canvases[0]))), bare + 30);
    // Metadata follows the settings.
    settings().setSvgExportMetadata(false);
    // Metadata is switched off and then on explicitly, so the test does not lean on the default
    // setting.
    EXPECT_EQ(text(*producers.exportSVGOfCanvases({canvases[0]}, false)).find("<metadata>"), std::string::npos);
    settings().setSvgExportMetadata(true);
    EXPECT_NE(text(*producers.exportSVGOfCanvases({canvases[0]}, false)).find("<metadata>"), std::string::npos);
}

TEST_F(DocumentExportTest, OutlinePackagesHoldOneContentsFile) {
    const std::string xml = "<?xml version=\"1.0\"?><outline/>";
    // The sample begins with "<?", so its plain form cannot be taken for gzip data by the two-byte
    // check below.
    const fnd::Bytes data(xml.begin(), xml.end());
    for (bool compressed : {false, true}) {
        ExportFileWrapper package = ZDDocumentExport::outlinePackageWithData(data, compressed);
        ASSERT_TRUE(package.isDirectory);
        ASSERT_EQ(package.children.size(), 1u);
        EXPECT_EQ(package.children[0].name, "contents.xml");
        const fnd::Bytes& bytes = package.children[0].wrapper.contents;
        // The two bytes are indexed next, so a shorter file has to stop the test here.
        ASSERT_GE(bytes.size(), 2u);
        // gzip's magic number when compressed, the bytes as given otherwise.
        EXPECT_EQ(bytes[0] == 0x1f && bytes[1] == 0x8b, compressed);
        // The compressed bytes are not compared with a fixed result, since they may differ between
        // zlib versions and levels; the header has to do.
        if (!compressed) {
            EXPECT_EQ(bytes, data);
        }
    }
    ZDDocumentExport producers(*document);
    auto whole = producers.exportOutlineOfDocumentCompressed(false);
    ASSERT_TRUE(whole);
    // The canvas title shows that the outline was built from this document and is not just an
    // empty package.
    EXPECT_NE(text(whole->children[0].wrapper).find("Plan"), std::string::npos);
    auto visio = producers.exportVisio();
    ASSERT_TRUE(visio.ok());
    EXPECT_NE(text(*visio).find("VisioDocument"), std::string::npos);
}

TEST_F(DocumentExportTest, TheSVGMarginCountsOnlyWithItsCheckboxOn) {
    // With this area the picture frames the drawing, so a margin shows up as a change of its
    // width.
    settings().setExportAreaType(ZDExportAreaAllObjects);
    settings().setBorderAmount(20);
    ExportHelper helper(*document);
    // Indexed by the bool of the loop: widths[0] is with the checkbox off, widths[1] with it on.
    double widths[2] = {};
    for (bool on : {false, true}) {
        settings().setBorderSpace(on);
        const fs::path file = folder / (on ? "on.svg" : "off.svg");
        // The file is opened on the next line, so the headless export must have finished writing
        // when it returns.
        ASSERT_TRUE(helper.headlessExportToURL(file.string(), "public.svg-image").ok()) << on;
        std::ifstream in(file);
        widths[on] = svgWidth(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // svgWidth gives -1 when the file is missing or has no svg tag, so this shows that a picture
    // was read before the two widths are compared.
    EXPECT_GT(widths[0], 0);
    // 20 on each side adds 40 to the width; a margin that ignored the checkbox would make both
    // widths equal.
    EXPECT_EQ(widths[1], widths[0] + 40);
}

// The operation is built first and run later, with an edit in between. That separates what it
// captured when it was built from what the document holds when it runs.
TEST_F(DocumentExportTest, TheDocumentsSVGIsAFolderOfItsCanvases) {
    settings().setExportAreaType(ZDExportAreaEntireDocument);
    ExportHelper helper(*document);
    ExportHelper::Run r;
    r.url = (folder / "All.svg").string();
    r.type = ExportTypeSVG;
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    ASSERT_NE(dynamic_cast<SVGExportOperation*>(built->operation.get()), nullptr);
    // Edited after the snapshot: the files show the canvases as they were.
    document->portfolio()->models()[1]->setCanvasSize({500, 200}, nullptr);
    // Runs the work at once on this thread, without the export queue, so the files can be checked
    // right after it.
    built->operation->exportMainOperation();
    EXPECT_FALSE(built->operation->exportError());
    // The folder's path is taken from the operation, because the address asked for ends in All.svg
    // and need not be the one that was written.
    const fs::path out = *built->operation->url();
    ASSERT_TRUE(fs::is_directory(out));
    EXPECT_EQ(built->operation->exportURLs(),
              (std::vector<std::string>{(out / "Plan.svg").string(), (out / "Site.svg").string()}));
    std::ifstream in(out / "Site.svg");
    // Site was made 500 wide after the operation was built. A width of 300 proves that the
    // snapshot was drawn and not the live canvas.
    EXPECT_EQ(svgWidth(std::string(std::istreambuf_iterator<char>(in), {})), 300);
}

TEST_F(DocumentExportTest, ThePictureProducersGiveTheirFiles) {
    ZDDocumentExport producers(*document);
    const auto& canvases = document->portfolio()->models();
    ExportImageSpecifier item;
    item.filename = "map";
    item.model = canvases[0];
    item.scale = 1;
    // Compares the first bytes with a signature, after checking that the data is long enough. The
    // cast matters: where char is signed, '\x89' is a negative number and would never equal the
    // byte 0x89.
    auto magic = [](const fnd::Bytes& b, const std::string& m) {
        return b.size() >= m.size() && std::equal(m.begin(), m.end(), b.begin(), [](char x, std::uint8_t y) {
                   return static_cast<std::uint8_t>(x) == y;
               });
    };
    struct Case {
        int type;
        std::string magic;
    } cases[] = {{ExportTypePNG, "\x89PNG"}, {ExportTypeJPEG, "\xFF\xD8\xFF"}, {ExportTypePDF, "%PDF"}, {ExportTypeEPS, "%!PS"}};
    // Each type is made twice, as bare bytes and as a named file, because the two come from
    // separate calls on the producers.
    for (const Case& c : cases) {
        auto data = producers.imageData(c.type, false, item);
        ASSERT_TRUE(data) << c.type;
        EXPECT_TRUE(magic(*data, c.magic)) << c.type;
        auto file = producers.exportImage(c.type, false, item);
        ASSERT_TRUE(file) << c.type;
        // The name is the specifier's as given, with no extension added, unlike the image map's
        // files below.
        EXPECT_EQ(file->preferredFilename, "map") << c.type;
    }
    // An image map named map: map.png then map.html, the page pointing at its picture.
    settings().setPixelsPerPoint(2, ExportTypeHTML);
    // The two resolutions differ on purpose: if the map's 2 were put in place of the PNG's 3 while
    // drawing and left there, the check after the export would find it.
    settings().setPixelsPerPoint(3, ExportTypePNG);
    auto map = producers.exportImageMap(HTMLImageMapImageType::PNG, item);
    ASSERT_TRUE(map);
    // The order is fixed, picture first and page second, and the checks index by it.
    ASSERT_EQ(map->size(), 2u);
    EXPECT_EQ((*map)[0].preferredFilename, "map.png");
    EXPECT_EQ((*map)[1].preferredFilename, "map.html");
    EXPECT_NE(text((*map)[1]).find("map.png"), std::string::npos);
    EXPECT_EQ(settings().pixelsPerPointForFileType(ExportTypePNG), 3);  // the settings keep their resolution
    // A PDF page per specifier.
    ExportImageSpecifier second = item;
    // The second specifier differs from the first in its canvas alone, so two pages must come from
    // two specifiers and not from a repeated name or scale.
    second.model = canvases[1];
    auto pdf = producers.exportPDFWithPages({item, second});
    ASSERT_TRUE(pdf.ok());
    const std::string pdfText = text(*pdf);
    EXPECT_EQ(pdfText.rfind("%PDF", 0), 0u);
    std::size_t pages = 0;
    // "/Type /Page" is also the start of "/Type /Pages", the node that holds the pages, so 12
    // characters are compared to leave that one out. Two pages under one node give three hits, of
    // which two are counted.
    for (std::size_t at = pdfText.find("/Type /Page"); at != std::string::npos; at = pdfText.find("/Type /Page", at + 1))
        if (pdfText.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_EQ(pages, 2u);
    // A layered PSD of the canvas at twice its size.
    auto psd = producers.exportPSDOfCanvas(*canvases[0], {0, 0, 300, 200}, 2);
    ASSERT_TRUE(psd.ok());
    const fnd::Bytes& b = psd->contents;
    // A PSD header is 26 bytes long, so the reads at 14 and 18 below stay within the data.
    ASSERT_GE(b.size(), 26u);
    EXPECT_TRUE(magic(b, "8BPS"));
    // PSD stores its numbers with the highest byte first: the bytes 00 00 01 90 read as 400.
    auto be32 = [&](std::size_t at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
    // The height comes before the width in the header: 200 x 2 = 400, then 300 x 2 = 600.
    EXPECT_EQ(be32(14), 400);  // height
    EXPECT_EQ(be32(18), 600);  // width
}

TEST_F(DocumentExportTest, AnImageMapsPictureIsDrawnAtTheMapsResolution) {
    // The page's coordinates are at the map's pixels per point; its picture
    // must be too, whatever the picture type's own resolution.
    ZDDocumentExport producers(*document);
    ExportImageSpecifier item;
    item.filename = "map";
    item.model = document->portfolio()->models()[0];
    item.scale = 1;
    const draw::Rect canvas = item.model->finiteCanvasRect();
    // The rows cover a picture resolution above, below and equal to the map's, so neither the
    // larger nor the smaller of the two would pass by chance.
    struct Case {
        HTMLImageMapImageType type;
        double mapResolution, pictureResolution;
    } cases[] = {{HTMLImageMapImageType::PNG, 2, 3}, {HTMLImageMapImageType::JPEG, 2, 1},
                 {HTMLImageMapImageType::TIFF, 1, 2}, {HTMLImageMapImageType::PNG, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.mapResolution << " picture " << c.pictureResolution);
        settings().setPixelsPerPoint(c.mapResolution, ExportTypeHTML);
        // The setting is kept per export type, so the map's picture type is first turned into the
        // matching one.
        settings().setPixelsPerPoint(c.pictureResolution, exportType(c.type));
        auto map = producers.exportImageMap(c.type, item);
        ASSERT_TRUE(map);
        auto picture = draw::Image::fromData((*map)[0].contents);
        ASSERT_TRUE(picture.ok());
        // In the first row the canvas of 300 x 200 at the map's 2 gives 600 x 400; the PNG's own 3
        // would give 900 x 600.
        EXPECT_EQ((*picture)->pixelWidth(), static_cast<int>(canvas.size.width * c.mapResolution));
        EXPECT_EQ((*picture)->pixelHeight(), static_cast<int>(canvas.size.height * c.mapResolution));
    }
}

// A picture's pixel size is the page's size in inches times the resolution
// times the scale, whole sizes whole: 8.5 x 11 in at 300 px/in is 2550 x 3300,
// whether the resolution was kept in double or, as older sheets kept it, in
// single precision.
TEST_F(DocumentExportTest, PictureSizesAtCommonResolutionsComeOutWhole) {
    ZDDocumentExport producers(*document);
    ZDModel* canvas = document->portfolio()->models()[0].get();
    ExportImageSpecifier item;
    item.filename = "page";
    item.model = document->portfolio()->models()[0];
    // The expected pixels for one scale, fractions dropped: A4 at 96 px/in is 595.28 x 96 / 72 =
    // 793.7, so 793, and letter at 150 px/in and scale 1.5 is 1912.5, so 1912.
    struct Size {
        double scale;
        int letterWidth, letterHeight, a4Width, a4Height;
    };
    const struct {
        double pixelsPerInch;
        Size sizes[3];
    } cases[] = {
        {72, {{1, 612, 792, 595, 841}, {2, 1224, 1584, 1190, 1683}, {1.5, 918, 1188, 892, 1262}}},
        {96, {{1, 816, 1056, 793, 1122}, {2, 1632, 2112, 1587, 2245}, {1.5, 1224, 1584, 1190, 1683}}},
        {144, {{1, 1224, 1584, 1190, 1683}, {2, 2448, 3168, 2381, 3367}, {1.5, 1836, 2376, 1785, 2525}}},
        {150, {{1, 1275, 1650, 1240, 1753}, {2, 2550, 3300, 2480, 3507}, {1.5, 1912, 2475, 1860, 2630}}},
        {300, {{1, 2550, 3300, 2480, 3507}, {2, 5100, 6600, 4960, 7015}, {1.5, 3825, 4950, 3720, 5261}}},
        {600, {{1, 5100, 6600, 4960, 7015}, {2, 10200, 13200, 9921, 14031}, {1.5, 7650, 9900, 7441, 10523}}},
    };
    // The width and height in a PNG's header.
    auto pngSize = [](const fnd::Bytes& b) {
        // The first byte is widened to an unsigned type before the shift, so a high bit does not
        // land in the sign of an int.
        auto be32 = [&](std::size_t at) {
            return static_cast<int>((std::uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
        };
        // The width stands at byte 16 and the height at byte 20. Shorter data gives -1 x -1, which
        // matches no row of the table.
        return b.size() >= 24 ? std::make_pair(be32(16), be32(20)) : std::make_pair(-1, -1);
    };
    const fs::path written = folder / "page.png";
    for (const bool letter : {true, false}) {
        canvas->setCanvasSize(letter ? draw::Size{612, 792} : draw::Size{595.28, 841.89}, nullptr);
        // Letter at 300 px/in and scale 1 has 2550 x 3300, about 8.4 million pixels, and is drawn;
        // at 600 px/in it has 33.7 million and is skipped.
        for (const auto& c : cases)
            for (const Size& s : c.sizes)
                for (const bool single : {false, true}) {
                    const std::pair<int, int> expected = letter ? std::make_pair(s.letterWidth, s.letterHeight)
                                                                : std::make_pair(s.a4Width, s.a4Height);
                    // The largest pictures take long to encode, and the rule is the
                    // same: those of more than 10 million pixels are left out, and the
                    // single-precision resolution is tried at scale 1.
                    if (double(expected.first) * expected.second > 10e6 || (single && s.scale != 1)) continue;
                    SCOPED_TRACE(testing::Message() << (letter ? "letter " : "A4 ") << c.pixelsPerInch << " px/in, scale "
                                                    << s.scale << (single ? ", single precision" : ""));
                    const double ppp = c.pixelsPerInch / 72;
                    // 150 / 72 in single precision is a little below 2.0833333, so 612 times it
                    // comes to about 1274.99995. Plain truncation would give 1274 where 1275 is
                    // expected.
                    settings().setPixelsPerPoint(single ? static_cast<float>(ppp) : ppp, ExportTypePNG);
                    item.scale = s.scale;
                    auto file = producers.exportImage(ExportTypePNG, false, item);
                    ASSERT_TRUE(file);
                    {
                        // The inner braces close the stream, and so flush it, before the file is
                        // opened again for reading.
                        std::ofstream out(written, std::ios::binary | std::ios::trunc);
                        out.write(reinterpret_cast<const char*>(file->contents.data()),
                                  static_cast<std::streamsize>(file->contents.size()));
                    }
                    std::ifstream in(written, std::ios::binary);
                    fnd::Bytes header(24);
                    in.read(reinterpret_cast<char*>(header.data()), 24);
                    // A short read shrinks the header to what arrived, so pngSize reports -1 x -1
                    // and not zeros left in the buffer.
                    header.resize(static_cast<std::size_t>(in.gcount()));
                    EXPECT_EQ(pngSize(header), expected);
                }
    }
}

// A picture made at once on the main thread (a headless export) is drawn from
// the graphics themselves instead of a snapshot of them: the same pixels, in
// every bitmap type, whatever the canvas holds.
TEST_F(DocumentExportTest, APictureDrawnFromTheGraphicsThemselvesIsTheSnapshotsPicture) {
    ZDDocumentExport producers(*document);
    const std::shared_ptr<ZDModel> canvas = document->portfolio()->models()[0];
    const draw::Rect area = canvas->finiteCanvasRect();
    // Adds a filled shape to the canvas, placed relative to the corner of the exported area, so
    // the positions hold wherever the canvas begins. A null text leaves the shape without any.
    auto shape = [&](const char* name, draw::Rect r, draw::Color fill, const char* text) {
        auto g = ShapedGraphic::graphicWithShapeName(name, {area.minX() + r.origin.x, area.minY() + r.origin.y,
                                                            r.size.width, r.size.height});
        g->setFillStyle(FillStyleElement::fillWithColor(fill), nullptr);
        if (text) g->setTextContents(text, nullptr);
        canvas->addGraphic(g, nullptr);
        return g;
    };
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0), blue = draw::Color::calibratedRGB(0, 0.4, 1, 0.6);
    // make fills the emptied canvas for one case; it also gets the specifier, which the clipping
    // case changes.
    struct Case {
        const char* what;
        std::function<void(ExportImageSpecifier&)> make;
    } cases[] = {
        {"shapes with text", [&](ExportImageSpecifier&) {
             shape("Rectangle", {10, 10, 90, 40}, red, "Plain words");
             shape("Circle", {60, 30, 70, 70}, blue, "Over it");
         }},
        {"a text tag", [&](ExportImageSpecifier&) { shape("Rectangle", {10, 10, 160, 40}, red, "On <%Canvas Title%>"); }},
        {"shadows of both levels", [&](ExportImageSpecifier&) {
             for (int level : {1, 2}) {
                 // Level 1 starts at 20 + 70 = 90 and level 2 at 160. The shapes are 50 wide, so
                 // they stay apart.
                 auto g = shape("Rectangle", {20.0 + 70 * level, 20, 50, 40}, red, "Shade");
                 g->setShadowStyle(ShadowStyleElement::defaultShadow()
                                       ->styleWithShadowType(level)
                                       ->styleWithShadowVector({0, 6})
                                       ->styleWithColor(draw::Color::blackColor()),
                                   nullptr);
             }
         }},
        {"a text with a shadow and coloured lines", [&](ExportImageSpecifier&) {
             auto g = shape("Rectangle", {10, 10, 160, 60}, draw::Color::whiteColor(), "Shaded words");
             draw::AttributedString words = g->textArea()->contents();
             draw::TextAttributes a;
             a.font = draw::Font::withNameOrFallback("Helvetica", 24);
             a.shadow = draw::TextShadow{{4, -4}, 1, draw::Color::calibratedRGB(0, 0.8, 0)};
             a.underlineStyle = draw::UnderlineStyle::Single;
             a.underlineColor = red;
             a.strikethroughStyle = draw::UnderlineStyle::Single;
             a.strikethroughColor = draw::Color::calibratedRGB(0, 0, 1);
             // words is a local value, so the attributes reach the graphic when setContents puts
             // it back.
             words.addAttributes(a, {0, words.length()});
             g->textArea()->setContents(words, nullptr);
         }},
        {"the canvas's background graphic", [&](ExportImageSpecifier&) {
             auto background = canvas->makeCanvasBackgroundGraphic();
             background->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.9, 0.5)),
                                      nullptr);
             canvas->setCanvasBackgroundGraphic(background, nullptr);
             shape("Rectangle", {10, 10, 60, 30}, blue, "Front");
         }},
        {"a clipping graphic", [&](ExportImageSpecifier& item) {
             shape("Rectangle", {0, 0, 200, 120}, red, "Cut");
             // The circle is not added to the canvas; it is held by the specifier and serves as
             // the clip alone.
             item.clippingGraphic =
                 ShapedGraphic::graphicWithShapeName("Circle", {area.minX() + 30, area.minY() + 10, 100, 90});
         }},
    };
    // Decodes a picture to its pixels, row by row. Missing or unreadable data gives an empty list,
    // so the caller must rule out an empty list before comparing two of them.
    auto pixels = [](const std::optional<fnd::Bytes>& data) {
        std::vector<std::uint32_t> out;
        if (!data) return out;
        auto image = draw::Image::fromData(*data);
        if (!image) return out;
        const draw::BitmapView b = (*image)->bitmap();
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) out.push_back(b.premultipliedAt(x, y));
        return out;
    };
    settings().setPixelsPerPoint(2, ExportTypePNG);
    for (const Case& c : cases) {
        // The pointers are gathered first, because removing graphics changes the list that is
        // being walked.
        std::vector<Graphic*> earlier;
        for (const auto& g : canvas->graphics()) earlier.push_back(g.get());
        canvas->removeGraphics(earlier, nullptr);
        // The background belongs to the canvas and not to its list of graphics, so the background
        // case would otherwise leak into the next one.
        canvas->setCanvasBackgroundGraphic(nullptr, nullptr);
        ExportImageSpecifier item;
        item.model = canvas;
        item.scale = 1;
        item.clippingBounds = area;
        c.make(item);
        for (int type : {ExportTypePNG, ExportTypeJPEG, ExportTypeTIFF}) {
            SCOPED_TRACE(testing::Message() << c.what << ", type " << type);
            auto text = [&] { return canvas->graphics().front()->textArea(); };
            ASSERT_TRUE(text());
            // The snapshot has to come first: the test needs to see that drawing it left the live
            // text without a layout, and the live drawing below creates one.
            const auto fromSnapshot = pixels(ZDDocumentExport::imageData(*producers.prepareImage(item), type, item));
            const bool laidOutBefore = text()->hasLayout();
            auto live = producers.prepareImage(item, true);
            const auto fromGraphics = pixels(ZDDocumentExport::imageData(*live, type, item));
            // Two failed exports would both be empty and compare equal, so this has to hold before
            // the comparison means anything.
            ASSERT_FALSE(fromSnapshot.empty());
            EXPECT_TRUE(fromSnapshot == fromGraphics);
            // The live graphics were drawn (their text laid out), not a copy.
            if (type == ExportTypePNG) {
                // PNG is the first type of each case. By the second type the live text has already
                // been laid out, so the check would no longer tell anything.
                EXPECT_FALSE(laidOutBefore);
                EXPECT_TRUE(text()->hasLayout());
            }
        }
    }
}

// A text's shadow and the colours of its underline and strike-through show in
// the exported pictures, not only on the canvas.
TEST_F(DocumentExportTest, TextShadowsAndLineColoursPaintInThePicture) {
    ZDDocumentExport producers(*document);
    const std::shared_ptr<ZDModel> canvas = document->portfolio()->models()[0];
    const draw::Rect area = canvas->finiteCanvasRect();
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {area.minX() + 10, area.minY() + 10, 200, 60});
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor()), nullptr);
    g->setTextContents("Shaded words", nullptr);
    draw::AttributedString words = g->textArea()->contents();
    // One text decoration with the colour to look for and the function that sets it.
    struct Mark {
        const char* what;
        draw::Color color;
        std::function<void(draw::TextAttributes&, draw::Color)> set;
    } marks[] = {
        {"shadow", draw::Color::calibratedRGB(0, 0.8, 0),
         [](draw::TextAttributes& a, draw::Color c) { a.shadow = draw::TextShadow{{4, -4}, 0, c}; }},
        {"underline", draw::Color::calibratedRGB(1, 0, 0),
         [](draw::TextAttributes& a, draw::Color c) {
             a.underlineStyle = draw::UnderlineStyle::Thick;
             a.underlineColor = c;
         }},
        {"strike-through", draw::Color::calibratedRGB(0, 0, 1),
         [](draw::TextAttributes& a, draw::Color c) {
             a.strikethroughStyle = draw::UnderlineStyle::Thick;
             a.strikethroughColor = c;
         }},
    };
    draw::TextAttributes a;
    a.font = draw::Font::withNameOrFallback("Helvetica", 24);
    // All three marks go into one set of attributes, so they are drawn together on the same words
    // and none may hide another.
    for (const Mark& m : marks) m.set(a, m.color);
    words.addAttributes(a, {0, words.length()});
    g->textArea()->setContents(words, nullptr);
    canvas->addGraphic(g, nullptr);

    ExportImageSpecifier item;
    item.model = canvas;
    item.scale = 1;
    item.clippingBounds = area;
    auto data = producers.imageData(ExportTypePNG, false, item);
    ASSERT_TRUE(data);
    auto image = draw::Image::fromData(*data);
    ASSERT_TRUE(image);
    const draw::BitmapView b = (*image)->bitmap();
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.what);
        // Each mark has a colour of its own: count the pixels where its one
        // component stands well above the other two (thin lines come out
        // lighter where they fall between pixels).
        double rgba[4];
        m.color.getRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
        // The index of the strongest of red, green and blue; alpha is left out of the search.
        const int own = static_cast<int>(std::max_element(rgba, rgba + 3) - rgba);
        int found = 0;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                const std::uint32_t p = b.premultipliedAt(x, y);
                // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so the array has
                // the same order as rgba.
                const int c[3] = {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
                // For the red mark a pixel of (255, 120, 120) scores 135 and counts. White, grey
                // and black score 0, so the fill is never counted.
                if (c[own] - std::max(c[(own + 1) % 3], c[(own + 2) % 3]) > 80) ++found;
            }
        EXPECT_GT(found, 20);
    }
}
