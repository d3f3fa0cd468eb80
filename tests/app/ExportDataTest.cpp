// The data of an export type for the document's settings, and the icon of
// the document's file.

#include <poppler.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "AppTestSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvAppKit/ZAImage.h"
#include "ZorvBase/ZBLoadAction.h"
#include "app/ZDDravelDocument.h"
#include "kit/Image.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "export/ExportViewController.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "foundation/FileTypes.h"
#include "kit/Application.h"

namespace fs = std::filesystem;

namespace {

// Returns -1 for data that poppler cannot read, so a broken export shows up as a wrong count and
// not as a crash. The document holds its own reference to the bytes, which is why the local one
// can be dropped before the pages are counted.
int pdfPages(const fnd::Bytes& pdf) {
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* doc = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    if (!doc) return -1;
    const int pages = poppler_document_get_n_pages(doc);
    g_object_unref(doc);
    return pages;
}

// The layer index must already exist on the canvas. The returned pointer is the same object the
// canvas holds, so tests can compare export lists by identity.
std::shared_ptr<Graphic> rectangle(ZDModel& canvas, draw::Rect r, std::size_t layer = 0) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    canvas.addGraphic(g, layer, nullptr);
    return g;
}

// Members are destroyed in reverse order, so the document is released before the temporary home
// that its tests write into.
class ExportDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    }
    void TearDown() override { doc->close(); }
    // Adds canvases until index i exists, so canvas(2) on a document with one canvas adds two. The
    // reference is to the model itself and not to a slot in the list, so adding canvases later
    // does not invalidate it.
    ZDModel& canvas(std::size_t i) {
        while (doc->portfolio()->models().size() <= i) doc->portfolio()->addModelWithUndoManager(nullptr);
        return *doc->portfolio()->models()[i];
    }
    // Can return null when the front controller is not a DravelWindowController, so callers assert
    // on it. Tests that depend on a window or its selection call this before they ask the document
    // for anything.
    DravelWindowController* window() {
        doc->makeWindowControllers();
        auto* wc = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
        if (wc) wc->window();
        return wc;
    }

    apptest::TempHome home;
    std::shared_ptr<ZDDravelDocument> doc;
};

TEST_F(ExportDataTest, EntireDocumentIsOnePDFPagePerCanvasAndNothingElse) {
    for (std::size_t i = 0; i < 3; ++i) rectangle(canvas(i), {10, 10, 50, 50});
    // The area type is what makes three canvases count: dataOfType takes no canvas argument and
    // reads the choice from the document's settings.
    doc->exportSettings()->setExportAreaType(ZDExportAreaEntireDocument);
    auto pdf = doc->dataOfType(ExportTypePDF, 1.0);
    ASSERT_TRUE(pdf) << pdf.error().message();
    EXPECT_EQ(pdfPages(*pdf), 3);

    // A PNG holds a single picture, so several canvases give an error and not just the first
    // canvas. With one canvas the same request succeeds, as
    // EntireDocumentOfOneCanvasIsItsCurrentCanvas checks.
    auto png = doc->dataOfType(ExportTypePNG, 1.0);
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error().domain, DravelErrorDomain);
    EXPECT_EQ(png.error().code, 1);
}

TEST_F(ExportDataTest, TheDocumentPDFHasAnOutlineOfCanvasesAndTheProgramAsCreator) {
    for (std::size_t i = 0; i < 2; ++i) {
        rectangle(canvas(i), {10, 10, 50, 50});
        canvas(i).setSheetTitle(i ? "Second" : "First", nullptr);
    }
    doc->exportSettings()->setExportAreaType(ZDExportAreaEntireDocument);
    // Has to come before dataOfType, because the creator is read back from the PDF that call
    // produces.
    ZDAbstractDocument::installPDFMetadata();
    auto pdf = doc->dataOfType(ExportTypePDF, 1.0);
    ASSERT_TRUE(pdf) << pdf.error().message();
    GBytes* bytes = g_bytes_new(pdf->data(), pdf->size());
    PopplerDocument* read = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    ASSERT_TRUE(read);
    // The program's name and its version.
    gchar* creator = poppler_document_get_creator(read);
    ASSERT_TRUE(creator);
    // regex_match must cover the whole string, and the version needs at least two numeric parts:
    // "ZorvDravel 7.1" passes, while "ZorvDravel 7" or any trailing text fails.
    EXPECT_TRUE(std::regex_match(std::string(creator), std::regex("ZorvDravel [0-9]+(\\.[0-9]+)+"))) << creator;
    g_free(creator);
    std::vector<std::string> titles;
    // Null when the PDF has no outline at all, so the assertion below already fails for a missing
    // outline.
    PopplerIndexIter* it = poppler_index_iter_new(read);
    ASSERT_TRUE(it);
    // A new iterator already stands on the first entry, so the title is read before moving on;
    // calling next first would lose "First". Only the top level is walked, with no descent into
    // children.
    do {
        PopplerAction* action = poppler_index_iter_get_action(it);
        titles.push_back(action->any.title ? action->any.title : "");
        // Each action is a copy owned by the caller, so its title has to be copied into the vector
        // before this frees it.
        poppler_action_free(action);
    } while (poppler_index_iter_next(it));
    poppler_index_iter_free(it);
    g_object_unref(read);
    EXPECT_EQ(titles, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(ExportDataTest, AVisioExportRecordsTheDocumentsWindow) {
    rectangle(canvas(0), {10, 10, 50, 50});
    ASSERT_TRUE(window());
    const auto states = doc->visioWindowStates();
    ASSERT_EQ(states.size(), 1u);
    // Pages are counted from 0 here, so the window showing the first canvas reports page 0.
    EXPECT_EQ(states[0].page, 0);
    const fs::path path = fs::path(home.root()) / "drawing.vdx";
    auto written = doc->writeSafelyToURL(path.string(), fnd::TypeVisioXML, kit::SaveOperation::SaveTo);
    ASSERT_TRUE(written.ok()) << written.error().message();
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<Window ID=\"0\" WindowType=\"Drawing\""), std::string::npos) << text.substr(0, 300);
}

// The Export sheet's Visio drawing records the open window as Save To's does.
TEST_F(ExportDataTest, TheExportSheetsVisioDrawingRecordsTheDocumentsWindow) {
    ZBRunLoadActions();  // as the program does at start-up
    rectangle(canvas(0), {10, 10, 50, 50});
    ASSERT_TRUE(window());
    ExportViewController sheet;
    // The sheet is handed a raw pointer. It is a local of the test, so it is gone before TearDown
    // closes the document.
    sheet.setDocument(doc.get());
    ASSERT_TRUE(sheet.selectFormatWithType(fnd::TypeVisioXML));
    const fs::path path = fs::path(home.root()) / "sheet.vdx";
    auto written = sheet.exportToPath(path.string());
    ASSERT_TRUE(written.ok()) << written.error().message();
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<Window ID=\"0\" WindowType=\"Drawing\""), std::string::npos) << text.substr(0, 300);
    // An empty Windows element is what a drawing without any recorded window would contain, so its
    // absence is checked as well.
    EXPECT_EQ(text.find("<Windows/>"), std::string::npos);
}

// The drawing's window is centred where the canvas view looks, at its zoom,
// after the view has been zoomed and scrolled.
TEST_F(ExportDataTest, TheVisioWindowIsCentredOnWhatTheCanvasViewShows) {
    ZBRunLoadActions();  // as the program does at start-up
    rectangle(canvas(0), {10, 10, 50, 50});
    DravelWindowController* wc = window();
    ASSERT_TRUE(wc);
    GraphicView* gv = wc->graphicView();
    ASSERT_TRUE(gv);
    // The zoom is set before scrolling because it changes how much of the canvas fits in the view;
    // the other order could leave a different rectangle showing.
    gv->setZoom(2.0);
    gv->scrollRectToVisible({400, 500, 20, 20});
    // Read before exporting, as the reference for the centre computed below.
    const draw::Rect shown = gv->visibleRect();
    ASSERT_GT(shown.size.width, 0);
    // A view still at the origin would make the centre check much weaker, since an export that
    // ignored scrolling could then pass it.
    ASSERT_GT(shown.origin.x + shown.origin.y, 0) << "the view did not scroll";
    ExportViewController sheet;
    sheet.setDocument(doc.get());
    ASSERT_TRUE(sheet.selectFormatWithType(fnd::TypeVisioXML));
    const fs::path path = fs::path(home.root()) / "centred.vdx";
    auto written = sheet.exportToPath(path.string());
    ASSERT_TRUE(written.ok()) << written.error().message();
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    // The pattern depends on attribute order: ViewScale comes somewhere before ViewCenterX, and
    // ViewCenterY follows ViewCenterX after one space. Reordering them in the writer breaks this
    // match even if the values are right.
    ASSERT_TRUE(std::regex_search(text, m,
                                  std::regex("<Window [^>]*ViewScale=\"([^\"]+)\"[^>]*ViewCenterX=\"([^\"]+)\" "
                                             "ViewCenterY=\"([^\"]+)\"")))
        << text.substr(0, 600);
    EXPECT_DOUBLE_EQ(std::stod(m[1]), 2.0);
    // Canvas points become inches at 72 to the inch. A visible rectangle starting at x 300 and 216
    // wide has its centre at 408 points, which is 5.6667 inches. The tolerance allows for rounding
    // in the written text.
    EXPECT_NEAR(std::stod(m[2]), (shown.origin.x + shown.size.width / 2) / 72, 1e-6);
    // The vertical centre is expected in the same downward direction as the canvas, without
    // subtracting it from a page height.
    EXPECT_NEAR(std::stod(m[3]), (shown.origin.y + shown.size.height / 2) / 72, 1e-6);
}

TEST_F(ExportDataTest, EntireDocumentOfOneCanvasIsItsCurrentCanvas) {
    rectangle(canvas(0), {10, 10, 50, 50});
    doc->exportSettings()->setExportAreaType(ZDExportAreaEntireDocument);
    auto png = doc->dataOfType(ExportTypePNG, 1.0);
    ASSERT_TRUE(png) << png.error().message();
    auto image = draw::Image::fromData(*png);
    ASSERT_TRUE(image);
    // At scale 1.0 the image covers the whole finite canvas and not just the bounds of the
    // rectangle on it.
    EXPECT_EQ((*image)->size(), canvas(0).finiteCanvasRect().size);
    auto pdf = doc->dataOfType(ExportTypePDF, 1.0);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdfPages(*pdf), 1);
}

TEST_F(ExportDataTest, SelectionAreaTakesTheSelectedGraphicsInCanvasOrder) {
    ZDModel& c = canvas(0);
    auto a = rectangle(c, {0, 0, 10, 10}), b = rectangle(c, {20, 0, 10, 10}), d = rectangle(c, {40, 0, 10, 10});
    DravelWindowController* wc = window();
    ASSERT_TRUE(wc);
    // Selected in the reverse of the order of creation, and without b, so both the ordering and
    // the filtering are put to the test.
    wc->setSelection({d, a});
    doc->exportSettings()->setExportAreaType(ZDExportAreaSelection);
    // The canvas's own order of graphics, whatever the order of selecting.
    std::vector<std::shared_ptr<Graphic>> canvasOrder(c.graphics().begin(), c.graphics().end()), selectedInOrder;
    // The expected list is filtered from the canvas's own list, so the test does not assume
    // whether that list runs front to back or back to front.
    for (const auto& g : canvasOrder)
        if (g == a || g == d) selectedInOrder.push_back(g);
    auto chosen = doc->graphicsForExportData();
    EXPECT_EQ(chosen.canvas, &c);
    EXPECT_EQ(chosen.graphics, selectedInOrder);
    wc->setSelection({a, d});
    EXPECT_EQ(doc->graphicsForExportData().graphics, selectedInOrder);

    // The selection is still a and d here, yet all three graphics are expected: the selection
    // counts only for the selection area type.
    doc->exportSettings()->setExportAreaType(ZDExportAreaCurrentCanvas);
    EXPECT_EQ(doc->graphicsForExportData().graphics, canvasOrder);
    ASSERT_EQ(canvasOrder.size(), 3u);
    (void)b;
    // The canvas being saved wins over the window's.
    ZDModel& other = canvas(1);
    auto e = rectangle(other, {0, 0, 5, 5});
    // The window still belongs to the first canvas, so getting e alone shows that the saving model
    // takes precedence.
    doc->setSavingModel(&other);
    EXPECT_EQ(doc->graphicsForExportData().graphics, (std::vector<std::shared_ptr<Graphic>>{e}));
    // Cleared again because the document would otherwise go on choosing this canvas over the
    // window's.
    doc->setSavingModel(nullptr);
}

TEST_F(ExportDataTest, HiddenLayersNeverAndNonPrintingLayersOnlyWhenIncluded) {
    ZDModel& c = canvas(0);
    // Index 0 is the layer the canvas starts with, so the hidden layer becomes 1 and the
    // non-printing one 2, matching the layer arguments given to rectangle below.
    auto hiddenLayer = c.addLayerAtCombinedIndex(1, nullptr);
    auto quietLayer = c.addLayerAtCombinedIndex(2, nullptr);
    hiddenLayer->setIsVisible(false, nullptr);
    quietLayer->setIsPrintable(false, nullptr);
    auto shown = rectangle(c, {0, 0, 10, 10}, 0);
    rectangle(c, {20, 0, 10, 10}, 1);
    auto quiet = rectangle(c, {40, 0, 10, 10}, 2);
    // The canvas itself still lists graphics of hidden and non-printing layers; leaving them out
    // is the work of graphicsForExportData.
    ASSERT_EQ(c.graphics().size(), 3u);
    doc->exportSettings()->setExportAreaType(ZDExportAreaCurrentCanvas);
    EXPECT_EQ(doc->graphicsForExportData().graphics, (std::vector<std::shared_ptr<Graphic>>{shown}));
    doc->exportSettings()->setExportNonPrintingLayers(true);
    auto all = doc->graphicsForExportData().graphics;
    // Two and not three: the setting brings back the non-printing layer, while the hidden one
    // stays out.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(std::find(all.begin(), all.end(), quiet) != all.end());
}

// The opacity of a pixel of an image, counted from the top left.
int alphaAt(const draw::Image& image, int x, int y) {
    // If no bitmap can be made the result is -1, which is neither 0 nor above 200, so both the
    // clear and the opaque checks fail.
    auto target = draw::BitmapTarget::createWithPixels(int(image.size().width), int(image.size().height));
    if (!target) return -1;
    (*target)->context().drawImage(image, {0, 0, image.size().width, image.size().height});
    return (*target)->pixelAt(x, y).a;
}

TEST_F(ExportDataTest, IconCentresTheRenderingInEachBitmap) {
    // Bounds 60 x 216 grow to 160 x 316 with the margin: 40 x 79 pixels at the largest size.
    rectangle(canvas(0), {100, 100, 60, 216});  // filled white, opaque
    auto icon = doc->documentPreviewIconRepresentations();
    ASSERT_EQ(icon.size(), 3u);
    EXPECT_EQ(icon[0]->size(), draw::Size(128, 128));
    EXPECT_EQ(icon[1]->size(), draw::Size(32, 32));
    EXPECT_EQ(icon[2]->size(), draw::Size(16, 16));
    // The rendering's left edge is at x 44; the shape begins 12.5 pixels into it.
    const int row = 128 - 51;  // the box centre's row, counted from the top
    // The scale is 79 / 316 = 0.25, so the shape starts at 44 + 50 * 0.25 = 56.5 and is 60 * 0.25
    // = 15 pixels wide, ending at 71.5. Columns 55 and 74 fall just outside it, 58 and 70 just
    // inside.
    EXPECT_EQ(alphaAt(*icon[0], 55, row), 0);
    EXPECT_GT(alphaAt(*icon[0], 58, row), 200);
    EXPECT_GT(alphaAt(*icon[0], 70, row), 200);
    EXPECT_EQ(alphaAt(*icon[0], 74, row), 0);
}

// The pixels of an image drawn 1:1 into a bitmap of its pixel size.
std::unique_ptr<draw::BitmapTarget> pixelsOf(const draw::Image& image) {
    // Uses pixel counts where alphaAt uses the image's size: a 16-point image rendered at scale 2
    // is 32 pixels wide, and its size alone would lose half the detail.
    auto target = draw::BitmapTarget::createWithPixels(image.pixelWidth(), image.pixelHeight());
    if (!target) return nullptr;
    (*target)->context().drawImage(image, {0, 0, double(image.pixelWidth()), double(image.pixelHeight())});
    return std::move(*target);
}

TEST_F(ExportDataTest, IconIsAPageHoldingTheBitmapThatFitsEachSize) {
    rectangle(canvas(0), {100, 100, 60, 216});
    const auto bitmaps = doc->documentPreviewIconRepresentations();
    ASSERT_EQ(bitmaps.size(), 3u);
    auto icon = doc->documentPreviewIcon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), draw::Size(32, 32));
    // The bitmap is chosen by pixels, points times scale: 32 at 4 needs 128 pixels and takes
    // bitmap 0, while 32 at 1 and 16 at 2 both need 32 pixels and take bitmap 1.
    struct Case {
        double points, scale;
        std::size_t bitmap;  // the one drawn unscaled
    } cases[] = {{32, 4, 0}, {32, 1, 1}, {16, 1, 2}, {16, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points * c.scale);
        kit::Image::RenderOptions options;
        options.size = {c.points, c.points};
        options.scale = c.scale;
        options.useTheme = false;
        auto drawn = icon->render(options);
        ASSERT_TRUE(drawn);
        const int side = int(c.points * c.scale);
        ASSERT_EQ(drawn->pixelWidth(), side);
        auto got = pixelsOf(*drawn), want = pixelsOf(*bitmaps[c.bitmap]);
        ASSERT_TRUE(got && want);
        // Where the canvas's rendering is opaque, the icon shows exactly it.
        int compared = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (want->pixelAt(x, y).a == 255) {
                    // Only fully opaque pixels are compared, since a partly transparent one is
                    // blended with the white page beneath it and would rightly differ.
                    ASSERT_EQ(got->pixelAt(x, y), want->pixelAt(x, y)) << x << "," << y;
                    ++compared;
                }
        // Keeps the loop from passing without comparing anything: at 128 pixels more than 32
        // opaque pixels must have matched, at 16 more than 4.
        EXPECT_GT(compared, side / 4);
        // Around it the white page; beside the page nothing.
        const draw::Rect page = ZAImage::documentIconPageRect(side);
        const auto beside = got->pixelAt(0, side / 2);
        EXPECT_EQ(beside.a, 0);
        // An eighth of the page's width in from its left edge, at mid-height, which lies on the
        // page but left of the narrow centred rendering.
        const auto onPage = got->pixelAt(int(page.origin.x + page.size.width / 8), side / 2);
        EXPECT_EQ(onPage, (draw::Rgba8{255, 255, 255, 255}));
    }
}

TEST_F(ExportDataTest, IconOfTinyGraphicsIsEmpty) {
    for (int i = 0; i < 3; ++i) rectangle(canvas(0), {10.0 + 3 * i, 10, 1, 1});
    // The far square stretches the bounds to 491 x 691, or 591 x 791 with the margin. At 79 pixels
    // for the longer side, each 1-point square shrinks to about a tenth of a pixel.
    rectangle(canvas(0), {500, 700, 1, 1});
    auto icon = doc->documentPreviewIconRepresentations();
    ASSERT_EQ(icon.size(), 3u);
    for (int x = 0; x < 128; x += 4)
        for (int y = 0; y < 128; y += 4) ASSERT_EQ(alphaAt(*icon[0], x, y), 0) << x << "," << y;
}

TEST_F(ExportDataTest, IconDrawsVisibleLayersOnlyAndNoBackground) {
    ZDModel& first = canvas(0);
    auto hidden = first.addLayerAtCombinedIndex(1, nullptr);
    hidden->setIsVisible(false, nullptr);
    rectangle(first, {100, 100, 60, 216});
    // The hidden graphic still counts towards the source area: x runs from 100 to 360, which with
    // 50 on each side gives the 360 below. Only its drawing is left out.
    rectangle(first, {300, 100, 60, 216}, 1);
    // Source 360 x 316 from (50, 50), so 79 x 69 pixels at the largest size,
    // drawn with its top left at (25, 128 - 16 - 69) counted from the top.
    const double s = 79.0 / 360;
    // Maps a canvas point to an icon pixel. For (130, 208): 80 * 0.2194 = 17.6, cut to 17, gives x
    // 42; 158 * 0.2194 = 34.7, cut to 34, gives y 77. The hidden shape's centre lands at (86, 77).
    auto at = [&](draw::Point p) { return std::pair{25 + int((p.x - 50) * s), 43 + int((p.y - 50) * s)}; };
    auto icon = doc->documentPreviewIconRepresentations();
    ASSERT_EQ(icon.size(), 3u);
    const auto [vx, vy] = at({130, 208});
    const auto [hx, hy] = at({330, 208});
    EXPECT_GT(alphaAt(*icon[0], vx, vy), 200);
    EXPECT_EQ(alphaAt(*icon[0], hx, hy), 0);
    // No white behind the graphics: the box's corner stays clear.
    EXPECT_EQ(alphaAt(*icon[0], 27, 45), 0);
}

TEST_F(ExportDataTest, IconKeepsHairlinesVisibleInEverySize) {
    auto outline = rectangle(canvas(0), {100, 100, 300, 300});
    // Without a fill, any opacity found in the bitmaps can come only from the stroke.
    outline->setFillStyleDraws(false, nullptr);
    // Drawn to scale, the line would vanish: 300 points plus margins make 400, so 0.02 points come
    // to about 0.004 pixels at the largest size, an opacity near 1 of 255. Passing 80 requires the
    // icon to draw it thicker than scale.
    outline->setStrokeStyle(outline->strokeStyle()->styleWithLineWidth(0.02), nullptr);
    auto icon = doc->documentPreviewIconRepresentations();
    ASSERT_EQ(icon.size(), 3u);
    for (const auto& bitmap : icon) {
        const int side = int(bitmap->size().width);
        auto target = draw::BitmapTarget::createWithPixels(side, side);
        ASSERT_TRUE(target);
        (*target)->context().drawImage(*bitmap, {0, 0, double(side), double(side)});
        // The line may fall on any row or column depending on the size, so the whole bitmap is
        // searched for its strongest pixel.
        int strongest = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) strongest = std::max<int>(strongest, (*target)->pixelAt(x, y).a);
        EXPECT_GT(strongest, 80) << side;
    }
}

TEST_F(ExportDataTest, EntireDocumentInAOneCanvasTypeIsAFolderOfCanvasFiles) {
    canvas(0).setSheetTitle("Alpha", nullptr);
    canvas(1).setSheetTitle("Beta/Gamma", nullptr);
    canvas(2).setSheetTitle("", nullptr);
    for (std::size_t i = 0; i < 3; ++i) rectangle(canvas(i), {10, 10, 30, 30});
    doc->exportSettings()->setExportAreaType(ZDExportAreaEntireDocument);
    const std::filesystem::path folder = home.root() / "Canvases";
    ASSERT_TRUE(doc->writeToURL(folder.string(), fnd::TypePNG, kit::SaveOperation::SaveTo, {}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no specified order, so the names are sorted before
    // comparing.
    std::sort(names.begin(), names.end());
    // A slash cannot stand in a file name and becomes a hyphen; an untitled canvas is named by its
    // position counted from 1, so index 2 gives "Canvas 3".
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha.png", "Beta-Gamma.png", "Canvas 3.png"}));
    EXPECT_TRUE(draw::Image::fromFile((folder / "Alpha.png").string()));
    // Writing the folder leaves the settings on the current canvas and no saving model behind.
    // That is why the area type has to be set again before the PDF is written.
    EXPECT_EQ(doc->exportSettings()->exportAreaType(), ZDExportAreaCurrentCanvas);
    EXPECT_EQ(doc->savingModel(), nullptr);

    // A type that holds every canvas is one file.
    doc->exportSettings()->setExportAreaType(ZDExportAreaEntireDocument);
    const std::filesystem::path pdf = home.root() / "All.pdf";
    ASSERT_TRUE(doc->writeToURL(pdf.string(), fnd::TypePDF, kit::SaveOperation::SaveTo, {}));
    EXPECT_TRUE(std::filesystem::is_regular_file(pdf));
}

TEST_F(ExportDataTest, ScriptingSavesExportTheCurrentCanvasAndLeaveTheDocumentsSettings) {
    rectangle(canvas(0), {10, 10, 30, 30});
    rectangle(canvas(1), {10, 10, 30, 30});
    doc->exportSettings()->setExportAreaType(ZDExportAreaEntireDocument);
    const std::filesystem::path path = home.root() / "script.png";
    // Starts out holding an error so that finding it empty afterwards proves the callback ran and
    // reported success. It is checked right after the call, so the callback must run before
    // scriptingSaveTo returns.
    std::optional<fnd::Error> error{fnd::Error("unset", 0)};
    doc->scriptingSaveTo(path.string(), fnd::TypePNG, [&](std::optional<fnd::Error> e) { error = e; });
    EXPECT_FALSE(error);
    EXPECT_TRUE(draw::Image::fromFile(path.string()));
    // Unlike writeToURL with a one-canvas type, a scripting save leaves the area type as it was,
    // even though it exported just one canvas.
    EXPECT_EQ(doc->exportSettings()->exportAreaType(), ZDExportAreaEntireDocument);

    auto temporary = doc->scriptingFileWrapperOfType(fnd::TypePDF);
    ASSERT_TRUE(temporary) << temporary.error().message();
    EXPECT_EQ(std::filesystem::path(*temporary).filename().string(), doc->displayName() + ".pdf");
    EXPECT_TRUE(std::filesystem::is_regular_file(*temporary));
    // The wrapper is a real file on disk that outlives the call, so the test removes it.
    std::filesystem::remove(*temporary);

    // The first save emptied the error, so a value here can only come from this call, whose parent
    // folders do not exist.
    doc->scriptingSaveTo((home.root() / "no/such/folder/x.png").string(), fnd::TypePNG,
                         [&](std::optional<fnd::Error> e) { error = e; });
    EXPECT_TRUE(error);
}

}  // namespace
