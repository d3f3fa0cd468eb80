// The export driver: operations built per type and area from snapshots,
// page counts, runs on the export queue, and every type read back by
// another program.

#include <gtest/gtest.h>

#include "DravelShapes/CanvasDescriptor.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "draw/Image.h"
#include "draw/ImageEncoders.h"
#include "export/ExportHelper.h"
#include "foundation/FileTypes.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "ExportTestSupport.h"
#include "support/ExternalTools.h"

namespace fs = std::filesystem;

namespace {

using zdtest::haveProgram;
using zdtest::runCommand;

// Gives each test a document of three canvases. The slash in the second title is there to show
// where a title is used as it is and where it has to become a valid file name.
class ExportDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        folder = exporttest::freshFolder("driver");
        document = exporttest::documentOfCanvases(3, {"Plan", "Site/North", "Third"});
        document->setCurrentModel(document->portfolio()->models()[0].get());
    }
    void TearDown() override {
        ExportHelper::exportQueue().waitUntilAllOperationsAreFinished();
        // The condition is never true, so the main loop runs until its time is up. Completions
        // that finished exports have posted to the main thread are delivered here, while the
        // document is still open.
        fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 0.05, 0.05);
        document->close();
        fs::remove_all(folder);
    }
    ZDExportSettings& settings() { return *document->exportSettings(); }
    // Two size rows, scale 1 and scale 2, neither with a text of its own. The tests below expect
    // the second to add "@2x" to the file names.
    std::vector<ExportSize> twoSizes() { return {ScaledExport{1.0f, std::nullopt}, ScaledExport{2.0f, std::nullopt}}; }
    fs::path folder;
    std::shared_ptr<GraphDocument> document;
};

}  // namespace

// The counts are set when the operation is built, so nothing is run here and no file is written;
// the .pdf address is used for the PNG rows too.
TEST_F(ExportDriverTest, PDFPageCountsFollowTheAreaAndSizes) {
    ExportHelper helper(*document);
    // For PDF the total is the pages per size times the sizes: three canvases at two sizes give 6.
    // The PNG rows expect 1 and 1 whatever the sizes.
    struct Case {
        int area;
        bool multiPage;
        int type;
        int total, perSize;
    } cases[] = {
        {ZDExportAreaEntireDocument, true, ExportTypePDF, 6, 3},
        {ZDExportAreaCurrentCanvas, false, ExportTypePDF, 2, 1},
        {ZDExportAreaEntireDocument, false, ExportTypePNG, 1, 1},
        {ZDExportAreaCurrentCanvas, false, ExportTypePNG, 1, 1},
    };
    for (const Case& c : cases) {
        settings().setExportAreaType(c.area);
        settings().setMultiPageExport(c.multiPage);
        ExportHelper::Run r;
        r.url = (folder / "Plan.pdf").string();
        r.type = c.type;
        r.sizes = twoSizes();
        auto built = helper.makeExportOperation(r);
        ASSERT_TRUE(built.ok());
        EXPECT_EQ(built->totalCount, c.total) << c.area << " " << c.type;
        EXPECT_EQ(built->perSizeCount, c.perSize) << c.area << " " << c.type;
    }
}

// The specifiers run canvas by canvas and, within a canvas, size by size. A slash in a title
// becomes a colon, because in a file name it would begin a subfolder.
TEST_F(ExportDriverTest, EntireDocumentFilesAreNamedAfterCanvasesAndSizes) {
    settings().setExportAreaType(ZDExportAreaEntireDocument);
    ExportHelper helper(*document);
    ExportHelper::Run r;
    r.url = (folder / "All.png").string();
    r.type = ExportTypePNG;
    r.sizes = twoSizes();
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    auto* multi = dynamic_cast<MultiFileExportOperation*>(built->operation.get());
    ASSERT_NE(multi, nullptr);
    std::vector<std::string> names;
    for (const auto& s : multi->exportSpecifiers()) names.push_back(s.filename);
    EXPECT_EQ(names, (std::vector<std::string>{"Plan.png", "Plan@2x.png", "Site:North.png", "Site:North@2x.png",
                                               "Third.png", "Third@2x.png"}));
    built->operation->exportMainOperation();
    EXPECT_FALSE(built->operation->exportError());
    // The folder is named after the address without its extension: All.png becomes All.
    EXPECT_TRUE(fs::is_directory(folder / "All"));
    // The outside tools are optional. Without them the test still checks the names and the folder.
    if (haveProgram("identify")) {
        // A canvas of 300 x 200 at scale 2 gives 600 x 400.
        EXPECT_EQ(runCommand("identify -format '%w %h' '" + (folder / "All" / "Site:North@2x.png").string() + "'"), "600 400");
    }
}

// No selection is given to the run, and what happens depends on the type: PNG and PDF build an
// operation that does nothing, while SVG already fails to build.
TEST_F(ExportDriverTest, TheHeadlessSelectionHasNothingToExport) {
    settings().setExportAreaType(ZDExportAreaSelection);
    ExportHelper helper(*document);
    for (int type : {ExportTypePNG, ExportTypePDF}) {
        ExportHelper::Run r;
        r.url = (folder / "sel.png").string();
        r.type = type;
        auto built = helper.makeExportOperation(r);
        ASSERT_TRUE(built.ok());
        // The build succeeds, so a caller that wants to know whether there was anything to export
        // has to look at the operation's type.
        EXPECT_NE(dynamic_cast<EmptyOperation*>(built->operation.get()), nullptr) << type;
    }
    ExportHelper::Run svg;
    svg.url = (folder / "sel.svg").string();
    svg.type = ExportTypeSVG;
    EXPECT_FALSE(helper.makeExportOperation(svg).ok());
    // A foreign-type save of the selection reports that nothing was written.
    EXPECT_FALSE(helper.headlessExportToURL((folder / "sel.png").string(), fnd::TypePNG).ok());
}

TEST_F(ExportDriverTest, ASelectionExportDrawsTheSelectedGraphics) {
    settings().setExportAreaType(ZDExportAreaSelection);
    auto& canvas = document->portfolio()->models()[0];
    auto extra = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 100, 40, 30});
    canvas->addGraphic(extra, nullptr);
    ExportHelper helper(*document);
    ExportHelper::Run r;
    r.url = (folder / "sel.png").string();
    r.type = ExportTypePNG;
    // The selection travels with the run, so no window or document selection is needed.
    r.selection = std::vector<std::shared_ptr<Graphic>>{extra};
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    built->operation->exportMainOperation();
    ASSERT_TRUE(fs::exists(folder / "sel.png"));
    if (haveProgram("identify")) {
        const std::string size = runCommand("identify -format '%w %h' '" + (folder / "sel.png").string() + "'");
        // The exact size depends on how far the outline reaches beyond the 40 x 30 frame, so the
        // test just rules out the canvas size.
        EXPECT_NE(size, "300 200") << size;  // the selection's bounds, not the canvas
    }
}

// A selection the user gave is drawn whole, a shape on a layer that does
// not print included (it came out blank, the size of the shape).
TEST_F(ExportDriverTest, ASelectionOnALayerThatDoesNotPrintIsDrawn) {
    auto& canvas = document->portfolio()->models()[0];
    // The new layer goes in at index 0, and the shape is then added at index 0 too; the assertion
    // below confirms that it landed on this layer.
    auto quiet = canvas->addLayerAtCombinedIndex(0, nullptr);
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 100, 40, 30});
    canvas->addGraphic(shape, 0, nullptr);
    ASSERT_EQ(shape->layer(), quiet.get());
    quiet->setIsPrintable(false, nullptr);
    settings().setExportAreaType(ZDExportAreaSelection);
    ExportHelper helper(*document);
    ExportHelper::Run r;
    const fs::path path = folder / "quiet.png";
    r.url = path.string();
    r.type = ExportTypePNG;
    r.selection = std::vector<std::shared_ptr<Graphic>>{shape};
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    built->operation->exportMainOperation();
    auto image = draw::Image::fromFile(path.string());
    // The result and the image pointer in it are checked separately, since a load can succeed or
    // fail apart from what it points to.
    ASSERT_TRUE(image && *image);
    // The outline's pixels: opaque and darker than the white inside.
    int outline = 0;
    for (int y = 0; y < (*image)->pixelHeight(); ++y)
        for (int x = 0; x < (*image)->pixelWidth(); ++x) {
            const draw::Rgba8 c = (*image)->colorAt(x, y);
            // White inside the shape fails the colour limits and the transparent surroundings fail
            // the alpha limit, so just the dark line is counted.
            if (c.a > 128 && c.r < 200 && c.g < 200 && c.b < 200) ++outline;
        }
    // The outline of a 40 x 30 rectangle is 2 x (40 + 30) = 140 long, so a line one pixel wide
    // passes 100 while a blank picture gives 0.
    EXPECT_GT(outline, 100) << (*image)->pixelWidth() << " x " << (*image)->pixelHeight();
}

// Canvas and all-objects exports leave out the graphics of a layer that
// does not print, unless the settings ask for such layers, and always leave
// out the graphics of an artboard layer; a canvas export keeps the whole
// canvas rectangle either way.
TEST_F(ExportDriverTest, CanvasAndAllObjectsExportsFilterTheirLayers) {
    // One export area with one kind of layer and one setting, and whether the red rectangle on
    // that layer should appear.
    struct Case {
        int area;
        bool artboardLayer;  // else a layer that does not print
        bool includeNonPrinting;
        bool drawn;
    } cases[] = {
        {ZDExportAreaCurrentCanvas, false, false, false}, {ZDExportAreaCurrentCanvas, false, true, true},
        {ZDExportAreaAllObjects, false, false, false},    {ZDExportAreaAllObjects, false, true, true},
        {ZDExportAreaCurrentCanvas, true, false, false},  {ZDExportAreaCurrentCanvas, true, true, false},
        {ZDExportAreaAllObjects, true, false, false},     {ZDExportAreaAllObjects, true, true, false},
        {ZDExportAreaEntireDocument, false, false, false}, {ZDExportAreaEntireDocument, false, true, true},
    };
    auto& canvas = document->portfolio()->models()[0];
    auto layer = canvas->addLayerAtCombinedIndex(0, nullptr);
    auto red = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 100, 40, 30});
    // Pure red is the colour the pixel count looks for, so the canvas's other content does not add
    // to it.
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    canvas->addGraphic(red, 0, nullptr);
    ASSERT_EQ(red->layer(), layer.get());
    // Numbers the files, so a case that wrote nothing cannot pass by reading the picture of an
    // earlier one.
    int n = 0;
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.area) + (c.artboardLayer ? " artboard layer" : " not printing") +
                                 (c.includeNonPrinting ? ", non-printing layers on" : "");
        layer->setIsArtboardLayer(c.artboardLayer, nullptr);
        // An artboard layer is made printable, so it can be left out for being an artboard layer
        // and for no other reason. The other cases get a layer that does not print.
        layer->setIsPrintable(c.artboardLayer, nullptr);
        settings().setExportAreaType(c.area);
        settings().setExportNonPrintingLayers(c.includeNonPrinting);
        // With artboards on, an export could be split into a picture per artboard; these cases
        // need one picture per canvas.
        settings().setUseArtboards(false);
        ExportHelper helper(*document);
        ExportHelper::Run r;
        const fs::path path = folder / ("layers" + std::to_string(n++) + ".png");
        r.url = path.string();
        r.type = ExportTypePNG;
        auto built = helper.makeExportOperation(r);
        ASSERT_TRUE(built.ok()) << what;
        built->operation->exportMainOperation();
        ASSERT_FALSE(built->operation->exportError()) << what;
        // The entire document writes a folder with a picture per canvas.
        const fs::path picture =
            c.area == ZDExportAreaEntireDocument ? folder / path.stem() / "Plan.png" : path;
        auto image = draw::Image::fromFile(picture.string());
        ASSERT_TRUE(image && *image) << what;
        int reds = 0;
        for (int y = 0; y < (*image)->pixelHeight(); ++y)
            for (int x = 0; x < (*image)->pixelWidth(); ++x) {
                const draw::Rgba8 px = (*image)->colorAt(x, y);
                // White has red above 200 as well, so green and blue must also be low.
                if (px.a > 200 && px.r > 200 && px.g < 60 && px.b < 60) ++reds;
            }
        // The rectangle covers 40 x 30 = 1200 pixels at scale 1, which leaves room for its outline
        // above the limit of 500. A left-out layer must not leave a single red pixel.
        if (c.drawn) EXPECT_GT(reds, 500) << what;
        else EXPECT_EQ(reds, 0) << what;
        // Canvas exports stay 300 x 200 even when the layer is dropped. An all-objects picture
        // follows what is drawn, so without the red rectangle, whose right edge is at 240, it gets
        // narrower.
        if (c.area != ZDExportAreaAllObjects) {
            EXPECT_EQ((*image)->pixelWidth(), 300) << what;
            EXPECT_EQ((*image)->pixelHeight(), 200) << what;
        } else if (!c.drawn) {
            // The picture frames the rectangle that is drawn, not the left-out one.
            EXPECT_LT((*image)->pixelWidth(), 180) << what;
        }
    }
}

// A forced run does its work inside runExport. It differs from a queued run in two ways that
// callers must know: the completion has not been called on return, and the flags keep their
// values.
TEST_F(ExportDriverTest, ForcedMainThreadExportsFinishBeforeTheRunReturns) {
    settings().setForceMainThread(true);
    settings().setIgnoreDocumentSettings(true);
    ExportHelper helper(*document);
    bool completed = false;
    ExportHelper::Run r;
    r.url = (folder / "now.png").string();
    r.type = ExportTypePNG;
    r.completion = [&](auto&&...) { completed = true; };
    helper.runExport(r);
    // The main loop has not been run since the export began, so the file must have been written by
    // the call itself.
    EXPECT_TRUE(fs::exists(folder / "now.png"));
    EXPECT_FALSE(completed);
    EXPECT_TRUE(settings().forceMainThread());
    // The queued run in the next test clears this flag; a forced run leaves it to whoever set it.
    EXPECT_TRUE(settings().ignoreDocumentSettings());
}

TEST_F(ExportDriverTest, QueuedRunsCompleteOnTheMainThreadAndClearTheFlags) {
    settings().setIgnoreDocumentSettings(true);
    ExportHelper helper(*document);
    std::vector<std::string> urls;
    bool completed = false;
    // Kept to compare with the thread on which the completion is called.
    const auto mainThread = std::this_thread::get_id();
    bool onMain = false;
    ExportHelper::Run r;
    r.url = (folder / "q.png").string();
    r.type = ExportTypePNG;
    r.completion = [&](const std::vector<std::string>& u, const std::optional<std::string>&, int, int,
                       const std::optional<fnd::Error>&) {
        urls = u;
        completed = true;
        onMain = std::this_thread::get_id() == mainThread;
    };
    helper.runExport(r);
    // The completion arrives through the main loop, so the loop has to run; waiting on the queue
    // alone would never deliver it. Ten seconds is the limit, and the loop ends as soon as the
    // flag is set.
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return completed; }, fnd::DefaultRunLoopMode, 10.0, 10.0));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(urls, std::vector<std::string>{(folder / "q.png").string()});
    // The flag was set for this one run, so it has to be off again once the run has completed.
    EXPECT_FALSE(settings().ignoreDocumentSettings());
}

// Three runs are lined up behind a blocked queue. A new run replaces a waiting one of the same
// owner, and a run of another owner keeps its place.
TEST_F(ExportDriverTest, ASupersededRunNeverCompletesAndOtherOwnersAreLeftAlone) {
    ExportHelper helper(*document);
    // The values are never used: their addresses serve as two distinct owners.
    int sheetA = 0, sheetB = 0;
    std::vector<std::string> done;
    // Hold the queue so that the runs wait behind this one.
    std::atomic<bool> release{false};
    // Spins until release is set. It holds a reference to that local, so it has to end before the
    // test does; the wait on the queue further down makes sure of that.
    ExportHelper::exportQueue().addOperation([&](const fnd::Operation&) {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Starts one run for an owner and records its name when it completes. The name is captured by
    // value, because the completion is called after this function has returned.
    auto start = [&](const void* owner, const std::string& name) {
        ExportHelper::Run r;
        r.url = (folder / name).string();
        r.type = ExportTypePNG;
        r.owner = owner;
        r.completion = [&done, name](auto&&...) { done.push_back(name); };
        helper.runExclusiveExport(r);
    };
    start(&sheetA, "a1.png");
    start(&sheetB, "b1.png");  // another document's export
    start(&sheetA, "a2.png");  // supersedes a1 only
    // Set after all three starts, so a1 was still waiting when a2 replaced it.
    release = true;
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return done.size() == 2; }, fnd::DefaultRunLoopMode, 10.0, 10.0));
    // Two completions are in, but a third could still be on its way. Emptying the queue and then
    // running the loop once more gives a wrong one from a1 the time to show up.
    ExportHelper::exportQueue().waitUntilAllOperationsAreFinished();
    fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 0.05, 0.05);
    // The order is that of the queue: b1 was added before a2.
    EXPECT_EQ(done, (std::vector<std::string>{"b1.png", "a2.png"}));
    // A replaced run leaves no file behind either, besides never calling its completion.
    EXPECT_FALSE(fs::exists(folder / "a1.png"));
    EXPECT_TRUE(fs::exists(folder / "b1.png"));
}

// Takes away first the graphic and then the canvas itself before the first operation runs, so that
// operation can succeed with nothing but what it captured when it was built.
TEST_F(ExportDriverTest, EditingTheCanvasAfterTheSnapshotLeavesTheExportAsItWas) {
    ExportHelper helper(*document);
    ExportHelper::Run r;
    r.url = (folder / "snap.png").string();
    r.type = ExportTypePNG;
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    // The canvas loses its graphic and then the document loses the canvas.
    auto& canvas = document->portfolio()->models()[0];
    // Raw pointers are collected before the removal, which changes the list that the loop walks.
    std::vector<Graphic*> all;
    for (const auto& g : canvas->graphics()) all.push_back(g.get());
    canvas->removeGraphics(all, nullptr);
    // The same canvas exported again now that it is empty: same size and settings, so any
    // difference between the two pictures comes from the graphic.
    ExportHelper::Run reference;
    reference.url = (folder / "empty.png").string();
    reference.type = ExportTypePNG;
    auto emptyBuilt = helper.makeExportOperation(reference);
    ASSERT_TRUE(emptyBuilt.ok());
    // This one runs before the canvas is deleted, so the reference picture does not itself depend
    // on a snapshot outliving its canvas.
    emptyBuilt->operation->exportMainOperation();
    // canvas refers to an entry of the list of models, so it must not be used after this call.
    document->portfolio()->deleteModels({canvas.get()}, {}, nullptr);
    built->operation->exportMainOperation();
    ASSERT_TRUE(fs::exists(folder / "snap.png"));
    if (haveProgram("compare")) {
        // The snapshot still holds the rectangle that the emptied canvas lacks.
        const std::string ae = runCommand("compare -metric AE '" + (folder / "snap.png").string() + "' '" +
                                   (folder / "empty.png").string() + "' null: 2>&1");
        // The AE metric is the number of pixels that differ. compare prints it to the error
        // stream, hence the redirection above, and atof reads the number at the start of the
        // output.
        EXPECT_GT(std::atof(ae.c_str()), 100.0) << ae;
    }
}

TEST_F(ExportDriverTest, EveryTypeIsReadBackByAnotherProgram) {
    ExportHelper helper(*document);
    // The command ends in a space and gets the quoted path appended. In the sh -c rows the path
    // thereby becomes $0 of the inner script. expect is looked for anywhere in the output, so the
    // tools may print more around it.
    struct Case {
        int type;
        const char* name;
        const char* program;
        std::string command;
        std::string expect;
    } cases[] = {
        {ExportTypePNG, "a.png", "identify", "identify -format '%m %w %h' ", "PNG 300 200"},
        {ExportTypeJPEG, "a.jpg", "identify", "identify -format '%m %w %h' ", "JPEG 300 200"},
        {ExportTypeGIF, "a.gif", "identify", "identify -format '%m %w %h' ", "GIF 300 200"},
        {ExportTypeBMP, "a.bmp", "identify", "identify -format '%w %h' ", "300 200"},
        {ExportTypeTIFF, "a.tiff", "identify", "identify -format '%m %w %h' ", "TIFF 300 200"},
        {ExportTypePDF, "a.pdf", "pdfinfo", "pdfinfo ", "300 x 200 pts"},
        {ExportTypeEPS, "a.eps", "gs", "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=bbox 2>&1 ", "%%BoundingBox:"},
        {ExportTypeSVG, "a.svg", "rsvg-convert", "sh -c 'rsvg-convert -f png \"$0\" >/dev/null && echo drawn' ", "drawn"},
        {ExportTypeVisioXML, "a.vdx", "xmllint", "sh -c 'xmllint --noout \"$0\" && echo parsed' ", "parsed"},
        {ExportTypePSD, "a.psd", "identify", "identify -format '%m %w %h\\n' ", "PSD 300 200"},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / c.name;
        ExportHelper::Run r;
        r.url = path.string();
        r.type = c.type;
        auto built = helper.makeExportOperation(r);
        ASSERT_TRUE(built.ok()) << c.name;
        built->operation->exportMainOperation();
        // The error's text is read only when the assertion fails, that is when there is an error
        // to read.
        ASSERT_FALSE(built->operation->exportError()) << c.name << ": " << built->operation->exportError()->localizedDescription;
        ASSERT_TRUE(fs::is_regular_file(path)) << c.name;
        // A missing tool skips the reading back for that type alone; that the export succeeded and
        // wrote a file has been checked by then.
        if (!haveProgram(c.program)) continue;
        const std::string out = runCommand(c.command + "'" + path.string() + "'");
        if (c.expect.empty())
            EXPECT_EQ(out, "") << c.name;
        else
            EXPECT_NE(out.find(c.expect), std::string::npos) << c.name << ": " << out;
    }
    // Uses the a.svg that the loop left in the folder. xmllint prints nothing for well-formed XML,
    // so empty output is the pass.
    if (haveProgram("xmllint")) {
        EXPECT_EQ(runCommand("xmllint --noout '" + (folder / "a.svg").string() + "' 2>&1"), "");
    }
}

// Writes the document in two forms that hold all its canvases, an outline package and the native
// file, and checks each by reading it again.
TEST_F(ExportDriverTest, TheOutlinePackageAndTheNativeFileReadBack) {
    ExportHelper helper(*document);
    settings().setExportAreaType(ZDExportAreaEntireDocument);
    for (bool compressed : {false, true}) {
        settings().setExportDravelCompress(compressed);
        // Each form gets a name of its own, so the second pass cannot find the file of the first.
        const fs::path path = folder / (compressed ? "z.xmltyline" : "o.xmltyline");
        ExportHelper::Run r;
        r.url = path.string();
        r.type = ExportTypeTessary;
        auto built = helper.makeExportOperation(r);
        ASSERT_TRUE(built.ok());
        built->operation->exportMainOperation();
        // The address becomes a folder in spite of its extension, with the outline in
        // contents.xml, compressed or not.
        ASSERT_TRUE(fs::is_regular_file(path / "contents.xml"));
        if (haveProgram("xmllint")) {
            // The expression counts the elements directly inside root, one for each canvas. It
            // goes by local name, so the namespace of the outline format does not matter. The
            // compressed file is unpacked on the way to xmllint.
            const std::string xml = runCommand(std::string(compressed ? "gunzip -c " : "cat ") + "'" +
                                        (path / "contents.xml").string() + "' | xmllint --xpath 'count(/*/*[local-name()=\"root\"]/*)' -");
            EXPECT_EQ(xml, "3\n") << compressed;
        }
    }
    const fs::path native = folder / "copy.dravel";
    ExportHelper::Run r;
    r.url = native.string();
    r.type = ExportTypeDravel;
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    built->operation->exportMainOperation();
    ASSERT_TRUE(fs::exists(native));
    // A second, separate document reads the file, so nothing can come from the first one's memory.
    GraphDocument copy;
    ASSERT_TRUE(copy.readFromURL(native.string(), fnd::TypeDravel).ok());
    EXPECT_EQ(copy.portfolio()->models().size(), 3u);
    // The slash is kept here: it is replaced in file names, not in the title that is stored.
    EXPECT_EQ(copy.portfolio()->models()[1]->sheetTitle(), "Site/North");
}

// Checks the PSD from two sides: which layers it lists, and whether the pixels of one layer equal
// those of the same layer drawn directly.
TEST_F(ExportDriverTest, PSDLayersMatchTheCanvasLayersDrawnAlone) {
    auto& canvas = document->portfolio()->models()[0];
    // The canvas has a colour of its own, which is expected as a separate Background layer.
    canvas->setBackgroundColor(draw::Color::calibratedRGB(1, 1, 0.8, 1), nullptr);
    // Three layers: "Ünder" (the first), a hidden one, and "Top".
    canvas->layers().front()->setName("\xC3\x9Cnder", nullptr);
    auto hidden = canvas->addLayerAtCombinedIndex(0, nullptr);
    hidden->setName("Hidden", nullptr);
    // Index 0 is at this moment the layer just added, so the circle lands on it. Were the layer
    // not dropped later, it would add a line to the listing.
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Circle", {100, 60, 60, 60}), 0, nullptr);
    hidden->setIsVisible(false, nullptr);
    auto top = canvas->addLayerAtCombinedIndex(0, nullptr);
    top->setName("Top", nullptr);
    // Top has taken index 0 by now, so this rectangle goes to Top and not to the hidden layer.
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {150, 10, 100, 50}), 0, nullptr);
    ExportHelper helper(*document);
    ExportHelper::Run r;
    const fs::path path = folder / "layers.psd";
    r.url = path.string();
    r.type = ExportTypePSD;
    r.sizes = {ScaledExport{2.0f, std::string()}};
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    built->operation->exportMainOperation();
    ASSERT_TRUE(fs::is_regular_file(path));
    // The export itself has been checked by now; the rest depends on ImageMagick.
    if (!haveProgram("identify")) GTEST_SKIP() << "ImageMagick is not installed";
    // The composite, then a scene per layer: the visible layers and the background.
    const std::string scenes = runCommand("identify -format '%w %h %l\\n' '" + path.string() + "'");
    std::vector<std::string> lines;
    // Cuts the listing at each line end. The format string ends every scene with one, so no last
    // piece is lost.
    for (std::size_t at = 0, nl; (nl = scenes.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(scenes.substr(at, nl - at));
    // Four lines: the composite, Top, the first layer and Background. The hidden layer has none.
    ASSERT_EQ(lines.size(), 4u) << scenes;
    EXPECT_EQ(lines[0].substr(0, 7), "600 400");
    EXPECT_NE(scenes.find("Top"), std::string::npos) << scenes;
    // These bytes are the letter Ü in UTF-8, so this also shows that names outside ASCII survive
    // the file.
    EXPECT_NE(scenes.find("\xC3\x9Cnder"), std::string::npos) << scenes;
    EXPECT_NE(scenes.find("Background"), std::string::npos) << scenes;
    EXPECT_EQ(scenes.find("Hidden"), std::string::npos) << scenes;
    // The "Top" layer taken out matches that layer drawn alone.
    ZDGraphic2Image alone(top->tempArrayOfLayerGraphics(), canvas.get(), true);
    // Scale 2, no background and the bounds of the whole canvas: the picture then has the size and
    // position of the layer in the PSD and can be compared pixel by pixel.
    alone.setScale(2.0);
    alone.setDrawBackground(false);
    alone.setBounds(canvas->finiteCanvasRect());
    draw::Image::Ptr image = alone.image();
    ASSERT_TRUE(image);
    auto png = draw::encodeImage(*image, draw::ImageFormat::PNG);
    ASSERT_TRUE(png.ok());
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when compare reads it.
    std::ofstream(folder / "top.png", std::ios::binary).write(reinterpret_cast<const char*>(png->data()), png->size());
    int topIndex = -1;
    // Starts at 1 because entry 0 is the composite. The position in the listing is also the number
    // by which convert picks the scene.
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].find("Top") != std::string::npos) topIndex = static_cast<int>(i);
    ASSERT_GT(topIndex, 0);
    // A PSD layer may be smaller than the canvas and carry an offset. Flattening on a transparent
    // background puts it back at its place in the full 600 x 400.
    runCommand("convert '" + path.string() + "[" + std::to_string(topIndex) + "]' -background none -flatten '" +
        (folder / "top-out.png").string() + "' 2>&1");
    const std::string ae = runCommand("compare -metric AE -fuzz 1% '" + (folder / "top.png").string() + "' '" +
                               (folder / "top-out.png").string() + "' null: 2>&1");
    // The 1% fuzz takes up rounding of colours, and a few stray pixels are allowed. A layer
    // shifted or drawn at another scale would differ in far more than 50.
    EXPECT_LT(std::atof(ae.c_str()), 50.0) << ae;
}

// Reads the layer names with a second program, since GIMP has its own PSD reader, and one reader
// accepting the file does not show that others do.
TEST_F(ExportDriverTest, GIMPOpensThePSDWithItsLayerNames) {
    if (!haveProgram("gimp")) GTEST_SKIP() << "GIMP is not installed: the PSD is not checked in GIMP";
    auto& canvas = document->portfolio()->models()[0];
    canvas->setBackgroundColor(draw::Color::calibratedRGB(1, 1, 0.8, 1), nullptr);
    canvas->layers().front()->setName("\xC3\x9Cnder", nullptr);
    ExportHelper helper(*document);
    const fs::path path = folder / "gimp.psd";
    ExportHelper::Run r;
    r.url = path.string();
    r.type = ExportTypePSD;
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    built->operation->exportMainOperation();
    ASSERT_TRUE(fs::is_regular_file(path));
    // Loads the file without dialogs, then walks the layers by index and sends each name out as a
    // message, which ends up in the captured output.
    const std::string script =
        "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"" + path.string() + "\" \"" + path.string() +
        "\"))) (layers (cadr (gimp-image-get-layers image)))) (let loop ((i 0)) (if (< i (vector-length layers)) "
        "(begin (gimp-message (car (gimp-item-get-name (vector-ref layers i)))) (loop (+ i 1))))))";
    // HOME points into the test folder, so GIMP's profile goes there and is removed with it. The
    // second -b makes GIMP quit after the script, and timeout ends it after 120 seconds if it
    // hangs.
    const std::string out = runCommand("HOME='" + folder.string() + "' timeout 120 gimp -i -d -f --batch-interpreter plug-in-script-fu-eval -b '" +
                                script + "' -b '(gimp-quit 0)' 2>&1");
    EXPECT_NE(out.find("\xC3\x9Cnder"), std::string::npos) << out;
    EXPECT_NE(out.find("Background"), std::string::npos) << out;
}

// With artboards on, a canvas export gives a picture per artboard, cropped to it and named after
// it.
TEST_F(ExportDriverTest, ArtboardsBecomePicturesOfTheirOwn) {
    auto& canvas = document->portfolio()->models()[0];
    auto boards = canvas->addLayerAtCombinedIndex(0, nullptr);
    canvas->convertLayerToArtboard(boards.get(), true, nullptr);
    auto left = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 150, 100});
    left->setGraphicName("Left/Top", nullptr);
    // This one gets no name, so its file falls back to "Artboard".
    auto right = ShapedGraphic::graphicWithShapeName("Rectangle", {150, 100, 100, 80});
    canvas->addGraphic(left, 0, nullptr);
    canvas->addGraphic(right, 0, nullptr);
    settings().setExportAreaType(ZDExportAreaCurrentCanvas);
    settings().setUseArtboards(true, ZDSaveToOperation);
    ExportHelper helper(*document);
    ExportHelper::Run r;
    r.url = (folder / "boards.png").string();
    r.type = ExportTypePNG;
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    // A single canvas is enough for an operation with several files here, which is why the result
    // is looked at through this type.
    auto* multi = dynamic_cast<MultiFileExportOperation*>(built->operation.get());
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->exportSpecifiers().size(), 2u);
    // As with canvas titles, the slash in a graphic's name turns into a colon.
    EXPECT_EQ(multi->exportSpecifiers()[0].filename, "Left:Top.png");
    EXPECT_EQ(multi->exportSpecifiers()[1].filename, "Artboard.png");
    // The clip is the artboard graphic itself, the same object and not a copy of it.
    EXPECT_EQ(multi->exportSpecifiers()[1].clippingGraphic, right);
    built->operation->exportMainOperation();
    ASSERT_FALSE(built->operation->exportError());
    EXPECT_TRUE(fs::is_regular_file(folder / "boards" / "Left:Top.png"));
    EXPECT_TRUE(fs::is_regular_file(folder / "boards" / "Artboard.png"));
    if (haveProgram("identify")) {
        // The picture has exactly the artboard's 100 x 80, with nothing added for an outline as
        // there is in a selection export.
        EXPECT_EQ(runCommand("identify -format '%w %h' '" + (folder / "boards" / "Artboard.png").string() + "'"), "100 80");
    }
    // Without artboards the canvas is one picture again.
    settings().setUseArtboards(false, ZDSaveToOperation);
    // The same run is used again. The settings are read when the operation is built, so the change
    // just made takes effect.
    auto whole = helper.makeExportOperation(r);
    ASSERT_TRUE(whole.ok());
    // It is still the operation for several files, now with a single entry.
    EXPECT_EQ(dynamic_cast<MultiFileExportOperation*>(whole->operation.get())->exportSpecifiers().size(), 1u);
}

// An artboard on a master can appear on several canvases. The title in front of its name tells
// which canvas a file came from.
TEST_F(ExportDriverTest, ArtboardsOfASharedLayerCarryTheCanvasTitle) {
    auto& portfolio = *document->portfolio();
    const std::shared_ptr<ZDModel> canvas = portfolio.models()[0];  // the list is replaced as masters are added
    canvas->setSheetTitle("Home", nullptr);
    // A master canvas with one unnamed and one named artboard, shown on this canvas as a shared layer.
    auto master = portfolio.addMasterModelWithUndoManager(nullptr);
    ASSERT_TRUE(master);
    // clone is the canvas's own layer that shows the master, so it can be hidden further down
    // without touching the master.
    auto clone = canvas->addMasterModel(master, 0, nullptr);
    ASSERT_TRUE(clone);
    // The artboards are added after the master was placed on the canvas, so the shared layer has
    // to follow later changes of its master.
    auto boards = master->addLayerAtCombinedIndex(0, nullptr);
    master->convertLayerToArtboard(boards.get(), true, nullptr);
    auto unnamed = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 60, 40});
    auto named = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 0, 60, 40});
    named->setGraphicName("A/B", nullptr);
    master->addGraphic(unnamed, 0, nullptr);
    master->addGraphic(named, 0, nullptr);
    // One artboard of the canvas's own.
    auto own = canvas->addLayerAtCombinedIndex(0, nullptr);
    canvas->convertLayerToArtboard(own.get(), true, nullptr);
    auto mine = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 100, 60, 40});
    canvas->addGraphic(mine, 0, nullptr);

    // The list has a fixed order: the canvas's own artboards first, then those of the shared layer
    // in the order in which they were added to the master.
    const auto found = exportArtboardsOfCanvas(*canvas);
    ASSERT_EQ(found.size(), 3u);
    // The graphic itself, whether it was reached through a shared layer, and its name before the
    // extension is added.
    struct Case {
        std::shared_ptr<Graphic> board;
        bool shared;
        const char* name;
    } cases[] = {{mine, false, "Artboard"}, {unnamed, true, "Home-Artboard"}, {named, true, "Home-A:B"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(found[i].board, cases[i].board) << i;
        EXPECT_EQ(found[i].onSharedLayer, cases[i].shared) << i;
        // "Home-A:B" is made of the canvas title, a hyphen and the graphic's name with its slash
        // replaced. The canvas's own artboard gets no title.
        EXPECT_EQ(exportArtboardName(*canvas, found[i]), cases[i].name) << i;
    }
    // The descriptor counts them, so the sheet offers artboards.
    const auto descriptors = exportDescriptorWithSelectedModels(portfolio, {canvas.get()}, nullptr);
    // The value is 2 although three artboards were found above, so it is not to be read as their
    // number.
    EXPECT_EQ(descriptors[0].artboardPlurality, 2);

    settings().setExportAreaType(ZDExportAreaCurrentCanvas);
    settings().setUseArtboards(true, ZDSaveToOperation);
    ExportHelper helper(*document);
    ExportHelper::Run r;
    r.url = (folder / "shared.png").string();
    r.type = ExportTypePNG;
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    auto* multi = dynamic_cast<MultiFileExportOperation*>(built->operation.get());
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->exportSpecifiers().size(), 3u);
    // Without the title this file and the canvas's own Artboard.png would have the same name in
    // the same folder.
    EXPECT_EQ(multi->exportSpecifiers()[1].filename, "Home-Artboard.png");
    EXPECT_EQ(multi->exportSpecifiers()[2].filename, "Home-A:B.png");
    built->operation->exportMainOperation();
    ASSERT_FALSE(built->operation->exportError());
    EXPECT_TRUE(fs::is_regular_file(folder / "shared" / "Home-Artboard.png"));
    EXPECT_TRUE(fs::is_regular_file(folder / "shared" / "Artboard.png"));

    // Hidden, the shared layer's artboards are not exported.
    clone->setIsVisible(false, nullptr);
    // What remains is the canvas's own artboard; the master and its two artboards are unchanged.
    EXPECT_EQ(exportArtboardsOfCanvas(*canvas).size(), 1u);
}

// All canvases go into one file here, in contrast to the PNG export of the whole document, which
// makes a folder.
TEST_F(ExportDriverTest, TheDocumentsPDFHasAPageAndAnOutlineEntryPerCanvas) {
    settings().setExportAreaType(ZDExportAreaEntireDocument);
    settings().setMultiPageExport(true);
    ExportHelper helper(*document);
    const fs::path path = folder / "Plan.pdf";
    ExportHelper::Run r;
    r.url = path.string();
    r.type = ExportTypePDF;
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    built->operation->exportMainOperation();
    ASSERT_TRUE(fs::is_regular_file(path));
    if (haveProgram("pdfinfo")) {
        // The spaces are part of pdfinfo's column layout, so the text has to match them exactly.
        EXPECT_NE(runCommand("pdfinfo '" + path.string() + "'").find("Pages:           3"), std::string::npos);
    }
    if (haveProgram("qpdf")) {
        const std::string outline = runCommand("qpdf --json --json-key=outlines '" + path.string() + "'");
        // The outline shows the titles as they are: the slash stays, since an outline entry is
        // text and not a file name.
        for (const char* title : {"\"title\": \"Plan\"", "\"title\": \"Site/North\"", "\"title\": \"Third\""})
            EXPECT_NE(outline.find(title), std::string::npos) << title << "\n" << outline;
    }
}

TEST_F(ExportDriverTest, AFitToSizeRowFitsTheExportedAreaIntoItsPixelSize) {
    settings().setExportAreaType(ZDExportAreaSelection);
    auto& canvas = document->portfolio()->models()[0];
    auto extra = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 100, 40, 30});
    canvas->addGraphic(extra, nullptr);
    ExportHelper helper(*document);
    ExportHelper::Run r;
    r.url = (folder / "fit.png").string();
    r.type = ExportTypePNG;
    r.selection = std::vector<std::shared_ptr<Graphic>>{extra};
    // The row gives a box of pixels instead of a scale. The area keeps its proportions, so the
    // tighter side decides.
    r.sizes = {FitToSizeExport{std::nullopt, std::nullopt, draw::Size{400, 100}}};
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    built->operation->exportMainOperation();
    ASSERT_TRUE(fs::exists(folder / "fit.png"));
    auto image = draw::Image::fromFile((folder / "fit.png").string());
    ASSERT_TRUE(image.ok());
    // The selection's area (its stroke included) fits 400 x 100 by its height.
    EXPECT_EQ(image.value()->pixelHeight(), 100);
    // For the bare 40 x 30 frame the factors are 400 / 40 = 10 and 100 / 30 = 3.33. The smaller
    // wins and gives about 133 x 100. A stretched picture would be 400 wide.
    EXPECT_LT(image.value()->pixelWidth(), 400);
    EXPECT_GT(image.value()->pixelWidth(), 100);
}

namespace {
// A PNG file's pixel size, from its header.
std::pair<int, int> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Zeroed first, so a missing or short file gives 0 for what was not read and not whatever was
    // on the stack.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // PNG stores its numbers with the highest byte first; the width is at byte 16 and the height
    // at byte 20, so the 24 bytes read are just enough.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}
}  // namespace

// This way of exporting gets its canvas and selection as arguments. The test makes sure that they
// are used in place of the document's current canvas, and that the latter is not switched along
// the way.
TEST_F(ExportDriverTest, TheScriptExportDrawsTheGivenCanvasAndSelection) {
    auto& second = document->portfolio()->models()[1];
    auto& third = document->portfolio()->models()[2];
    // The size differs from the 300 x 200 of the current canvas, so the picture shows which of the
    // two was drawn.
    second->setCanvasSize({400, 250}, nullptr);
    auto extra = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 100, 40, 30});
    third->addGraphic(extra, nullptr);
    ZDSelection selection;
    selection.selectGraphic(extra);
    ExportHelper helper(*document);

    // The given canvas, not the document's current one.
    settings().setExportAreaType(ZDExportAreaCurrentCanvas);
    const fs::path canvasFile = folder / "canvas.png";
    ASSERT_TRUE(helper.exportWithSelectedModels({second.get()}, nullptr, canvasFile.string(), fnd::TypePNG).ok());
    EXPECT_EQ(pngSize(canvasFile), (std::pair<int, int>{400, 250}));

    // The selection on the given canvas.
    settings().setExportAreaType(ZDExportAreaSelection);
    const fs::path selectionFile = folder / "selection.png";
    ASSERT_TRUE(helper.exportWithSelectedModels({third.get()}, &selection, selectionFile.string(), fnd::TypePNG).ok());
    const auto [w, h] = pngSize(selectionFile);
    // The frame is 40 x 30 and the outline adds a little. Staying under 50 x 40 rules out the
    // whole canvas and also a larger scale.
    EXPECT_GE(w, 40);
    EXPECT_LT(w, 50);
    EXPECT_GE(h, 30);
    EXPECT_LT(h, 40);

    // Nothing selected on that canvas: the failure comes back and nothing is written.
    const fs::path none = folder / "none.png";
    // The selection is not empty, but its graphic lies on the third canvas while the second one is
    // given, so there is nothing to draw.
    EXPECT_FALSE(helper.exportWithSelectedModels({second.get()}, &selection, none.string(), fnd::TypePNG).ok());
    EXPECT_FALSE(fs::exists(none));
    // The document's current canvas is left as it was.
    EXPECT_EQ(document->currentModel(), document->portfolio()->models()[0].get());
}

TEST_F(ExportDriverTest, AnImageMapsPictureMatchesItsPageAtEverySize) {
    // Each size row gives a page and its picture; the picture is drawn at
    // the map's resolution times the row's scale, as the page's coordinates are.
    settings().setExportAreaType(ZDExportAreaCurrentCanvas);
    // The picture type's own resolution, as the sheet leaves it, plays no part.
    settings().setPixelsPerPoint(2, ExportTypeHTML);
    // Set to a value other than the map's 2, so a picture drawn with the JPEG resolution would
    // come out with the wrong size.
    settings().setPixelsPerPoint(3, ExportTypeJPEG);
    settings().setHTMLImageType(HTMLImageMapImageType::JPEG);
    ExportHelper helper(*document);
    ExportHelper::Run r;
    // The address has no extension: the page and the picture each add their own.
    r.url = (folder / "map").string();
    r.type = ExportTypeHTML;
    r.sizes = twoSizes();
    auto built = helper.makeExportOperation(r);
    ASSERT_TRUE(built.ok());
    // Two size rows with a page and a picture each make four files.
    built->operation->exportMainOperation();
    ASSERT_FALSE(built->operation->exportError());
    const draw::Rect canvas = document->currentModel()->finiteCanvasRect();
    std::vector<std::string> names;
    for (const auto& url : built->operation->exportURLs()) names.push_back(fs::path(url).filename().string());
    // Sorted because the order of the addresses is not what is tested. A dot sorts before an at
    // sign, so the plain names come first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"map.html", "map.jpg", "map@2x.html", "map@2x.jpg"}));
    for (const auto& [name, scale] : {std::pair{"map.jpg", 1}, std::pair{"map@2x.jpg", 2}}) {
        std::string path;
        for (const auto& url : built->operation->exportURLs())
            if (fs::path(url).filename() == name) path = url;
        ASSERT_FALSE(path.empty()) << name;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        fnd::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto picture = draw::Image::fromData(bytes);
        ASSERT_TRUE(picture.ok()) << name;
        // A width of 300 at the map's 2 gives 600 for scale 1 and 1200 for scale 2; the JPEG's own
        // 3 would give 900 and 1800.
        EXPECT_EQ((*picture)->pixelWidth(), static_cast<int>(canvas.size.width * 2 * scale)) << name;
    }
}
